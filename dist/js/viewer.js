// Photo viewer and loupe.

let zoomS = 1;
let panX = 0;
let panY = 0;

// Shows the current photo of the view list.
function showCurrent(keepScroll) {}
// Shows the photo at index i of the view list.
function goTo(i) {}
// Forgets the shown photo, resets the loupe and the rotations for a new source.
function resetViewerForLoad() {}
// Switches the loupe off again when the favourites view switched it on.
function leaveFavLoupe() {}
// Writes the zoom and pan to the main image.
function applyZoom() {}
// Shows the zoom state on the zoom button.
function syncZoomBtn() {}
// Redraws the focus markers for the zoom and pan.
function updateAfMarker() {}
