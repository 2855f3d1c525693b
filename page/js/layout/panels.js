// Panels, splitters and sidebar sections.

/** Applies the top bar's collapse state for the present mode. */
export function applyTopState() {}
/** Brings the filmstrip buttons and the filmstrip up to date. */
export function syncFilmUI() {}
/** Switches the filmstrip of the present mode on or off. */
export function toggleFilm() {}
