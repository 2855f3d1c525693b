// The view list: the records that pass the place, composition and
// favourites/group filters, and the current photo's index in it.

import { $ } from '../core/dom.js';
import { burstGroups, computeBursts, groupFilter, renderBursts, setGroupFilter } from './bursts.js';
import { syncFilterCounts } from './controls.js';
import { updateStats } from './counters.js';
import { clusters, placeFilter, renderPlaces, setPlaceFilter } from './places.js';
import { buildItems, compOf, items, setItems, sortItems } from './records.js';
import { picked, setViewMode, viewMode } from '../marks/sets.js';
import { renderFilmstrip } from '../pipeline/filmstrip.js';
import { goTo, showCurrent } from '../viewer/display.js';

/** @typedef {import('./records.js').PhotoItem} PhotoItem */
/** @typedef {import('./records.js').FileEntry} FileEntry */

/** @type {PhotoItem[]} */ export let viewList = [];
export let curIdx = 0;

/** The records of a new source; the view list stays empty until applyFilter fills it. @param {FileEntry[]} entries */
export function resetLibrary(entries) {
  setItems(buildItems(entries));
  viewList = [];
  curIdx = 0;
}

/** The one way to change the current photo: index i of the view list, clamped. */
export function setCurIdx(i) {
  curIdx = Math.max(0, Math.min(i, viewList.length - 1));
}

/** @returns {PhotoItem|null} */
export function current() {
  return viewList[curIdx] || null;
}

export function resortKeepingCurrent() {
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  sortItems();
  computeBursts();
  renderBursts();
  applyFilter(keepKey);
}

export function compositionFilter() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  return sel && sel.value ? sel.value : 'all';
}

function passesComposition(item, comp) {
  if (comp === 'all') return true;
  return compOf(item) === comp;
}

export function isSet(id) {
  return id !== null && id !== undefined;
}

/** Index in viewList of the first of keys still in view, or -1. */
function firstInView(/** @type {string[]} */ keys) {
  const at = new Map(viewList.map((it, i) => [it.key, i]));
  for (const key of keys) if (at.has(key)) return /** @type {number} */ (at.get(key));
  return -1;
}

/**
 * Rebuilds viewList through the place, composition and favourites/group
 * filters, positions curIdx (on keepKey, or the first of a list of keys, when
 * still in view) and redraws.
 * @param {string|string[]} [keepKey]
 */
export function applyFilter(keepKey) {
  const comp = compositionFilter();
  let list = items;
  if (isSet(placeFilter)) {
    const place = clusters.find((c) => c.id === placeFilter);
    const keys = new Set(place ? place.keys : []);
    list = list.filter((it) => keys.has(it.key));
  }
  list = list.filter((it) => passesComposition(it, comp));
  const group = isSet(groupFilter) ? burstGroups.find((g) => g.id === groupFilter) : null;
  if (viewMode === 'fav') {
    list = list.filter((it) => picked.has(it.key));
  } else if (group) {
    const keys = new Set(group.keys);
    list = list.filter((it) => keys.has(it.key));
  }
  viewList = list === items ? items.slice() : list;
  const at = keepKey !== undefined && keepKey !== null ? firstInView([keepKey].flat()) : -1;
  setCurIdx(at >= 0 ? at : curIdx);
  renderFilmstrip();
  showCurrent(false);
  updateStats();
}

/** Shows the photo with key, clearing the filters when it is out of view. */
export function jumpToKey(key) {
  if (!items.length) return;
  const at = viewList.findIndex((it) => it.key === key);
  if (at >= 0) {
    goTo(at);
    return;
  }
  setPlaceFilter(null);
  setGroupFilter(null);
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  if (sel) sel.value = 'all';
  if (viewMode === 'fav') setViewMode('all');
  applyFilter(key);
  renderBursts();
  renderPlaces();
  syncFilterCounts();
}
