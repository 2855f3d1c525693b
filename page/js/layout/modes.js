// Window modes and layout.

// Shows the view-mode chrome for the current photo and marks.
export function syncViewChrome() {}
// Whether the filmstrip is switched on for the present mode.
export function filmVisible() { return true; }
// Clears the host's window-drag mark from the stage and the main image.
export function updateDragRegion() {}
