// Places: photos grouped by their positions.

/** @type {{id: number, lat: number, lon: number, keys: string[]}[]} */ export let clusters = [];
/** @type {number|null} */ export let placeFilter = null;

/** The previous source's places are gone. */
export function resetPlaces() {
  clusters = [];
  placeFilter = null;
}

/** @param {number|null} id */
export function setPlaceFilter(id) {
  placeFilter = id;
}
// Redraws the place buttons of the sidebar.
export function renderPlaces() {}
