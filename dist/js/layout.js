// Window modes and layout.

// Shows the view-mode chrome for the current photo and marks.
function syncViewChrome() {}
// Whether the filmstrip is switched on for the present mode.
function filmVisible() { return true; }
// Clears the host's window-drag mark from the stage and the main image.
function updateDragRegion() {}
