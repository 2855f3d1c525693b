// Burst groups: photos taken in quick succession.

const BURST_GAP_MS = 2000;
/** @type {{id: number, keys: string[], start: number, end: number}[]} */ export let burstGroups = [];
/** @type {Map<string, number>} */ export let itemGroup = new Map();
/** @type {number|null} */ export let groupFilter = null;

/** @param {number|null} id */
export function setGroupFilter(id) {
  groupFilter = id;
}

/** The previous source's burst groups are gone. */
export function resetBursts() {
  burstGroups = [];
  itemGroup = new Map();
  groupFilter = null;
  renderBursts();
}

// Rebuilds burstGroups and itemGroup from the photos' capture times.
export function computeBursts() {}
// Redraws the burst section of the sidebar.
export function renderBursts() {}
// Shows the first photo of the next (dir 1) or previous (dir -1) burst group.
export function goGroup(dir) {}
// Leaves the burst-group filter.
export function clearGroupFilter() {}
