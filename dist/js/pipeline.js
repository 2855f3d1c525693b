// Image pipeline and filmstrip.

// Revokes the object URLs of the image, thumbnail and fit-size caches.
function revokeCachedUrls() {}
// Cancels a pending idle full-resolution decode.
function cancelIdleFull() {}
// Empties the image caches, the filmstrip signature and the navigation direction.
function clearImageCaches() {}
// Redraws the filmstrip for the view list.
function renderFilmstrip() {}
