// Window modes and layout.

export let pillLocked = false;

export function setPillLocked(locked) { pillLocked = locked; }
// Switches the window to "select" or "view" mode.
export function setAppMode(_mode) {}
// Shows the view-mode chrome for the current photo and marks.
export function syncViewChrome() {}
// Whether the filmstrip is switched on for the present mode.
export function filmVisible() { return true; }
// Clears the host's window-drag mark from the stage and the main image.
export function updateDragRegion() {}
