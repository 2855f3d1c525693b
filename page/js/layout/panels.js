// Side panel, filmstrip and top bar: their open states and sizes.

export let filmOn = true;
export let filmCollapsed = false;
export let sideOpen = true;
export let topOpen = true;
/** Side panel width ÷ layout width; null until first set. @type {number|null} */
export let sideRatio = null;
/** Filmstrip height ÷ main column height; null until first set. @type {number|null} */
export let filmRatio = null;
/** Order, hidden sections and height caps of the side panel; null for the default layout. @type {object|null} */
export let sideLayout = null;

export function setFilmOn(on) { filmOn = on; }
export function setFilmCollapsed(collapsed) { filmCollapsed = collapsed; }
export function setSideOpen(open) { sideOpen = open; }
export function setTopOpen(open) { topOpen = open; }
export function setSideRatio(ratio) { sideRatio = ratio; }
export function setFilmRatio(ratio) { filmRatio = ratio; }

// Shows the filmstrip, its switch and its splitter as filmOn and filmCollapsed say.
export function syncFilmUI() {}
// Shows the side panel open or collapsed.
export function applySideState() {}
// Shows the top bar pinned or collapsed.
export function applyTopState() {}
// Redraws what depends on the panel sizes.
export function refreshAfterPanelResize() {}
// Sets the side panel width in px and its ratio.
export function applySideW(_width) {}
// Sets the filmstrip height in px and its ratio.
export function applyFilmH(_height) {}
// Builds the side panel sections in the saved order.
export function initSidebarSections() {}
// Switches the filmstrip of the present mode on or off.
export function toggleFilm() {}
export const SIDE_SECTIONS = /** @type {{id: string, name: string}[]} */ ([]);
export function normSideLayout(_value) { return { order: [], hidden: {}, heights: {} }; }
export function applySideLayout() {}
export function syncPinButtons() {}
