// The focus-check loupe.

/** The zoom the loupe opens at, 0.5..3. */
export let loupeDefaultZoom = 1;

export function setLoupeDefaultZoom(zoom) { loupeDefaultZoom = zoom; }

// Switches the loupe on or off.
export function toggleLoupe() {}
// Refreshes the focus-check loupe.
export function updateLoupe() {}
// Switches the loupe on for the favourites view.
export function enterFavLoupe() {}
// Switches the loupe off again when the favourites view switched it on.
export function leaveFavLoupe() {}
