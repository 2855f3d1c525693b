// The EXIF overlay, the EXIF table and the summary line.

export let overlayOn = true;

// Puts the overlay, the EXIF table and the summary line into their loading state.
export function showExifLoading(item) {}
// Fills the overlay, the EXIF table and the summary line from the display lines.
export function showExifLines(item, lines) {}
// Switches the EXIF overlay on or off.
export function toggleOverlay() {}
