// Application state and photo library model.

// Page start-up: the one call at the end of the joined script.
function startPage() {}
