// The view list: the records that pass the place, composition and
// favourites/group filters, the current photo's index in it and the direction
// of the last move. A change is announced; the views redraw in their pass.

import { announce } from '../core/changes.js';
import { $ } from '../core/dom.js';
import { burstGroups, computeBursts, groupFilter, renderBursts } from './bursts.js';
import { totalPhotosCount } from './counters.js';
import { clusters, placeFilter } from './places.js';
import { buildItems, compOf, items, setItems, sortItems } from './records.js';

/** @typedef {import('./records.js').PhotoItem} PhotoItem */
/** @typedef {import('./records.js').FileEntry} FileEntry */

/** @type {PhotoItem[]} */ export let viewList = [];
export let curIdx = 0;
/** "all" or "fav": every photo, or the favourites only. */
export let viewMode = 'all';
/** @type {(key: string) => boolean} whether a photo is a favourite; the mark sets answer (useFavourites) */
let isFavourite = () => false;
/** 1 after a move forward, -1 after one back, 0 for a new source: the side preloading favours. */
export let navDir = 0;

/** @param {'all'|'fav'} mode */
export function setViewModeState(mode) {
  viewMode = mode;
}

/** The favourites view lists the photos this test takes. @param {(key: string) => boolean} test */
export function useFavourites(test) {
  isFavourite = test;
}

/** @param {-1|0|1} dir */
export function setNavDir(dir) {
  navDir = dir;
}

/** The records of a new source; the view list stays empty until applyFilter fills it. @param {FileEntry[]} entries */
export function resetLibrary(entries) {
  setItems(buildItems(entries));
  viewList = [];
  curIdx = 0;
  navDir = 0;
}

/** The one way to change the current photo: index i of the view list, clamped. */
export function setCurIdx(i) {
  curIdx = Math.max(0, Math.min(i, viewList.length - 1));
}

/** @returns {PhotoItem|null} */
export function current() {
  return viewList[curIdx] || null;
}

/** @returns {string|undefined} */
export function currentKey() {
  const cur = current();
  return cur ? cur.key : undefined;
}

export function resortKeepingCurrent() {
  const keepKey = currentKey();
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
 * still in view) and announces it.
 * @param {string|string[]} [keepKey]
 * @param {object} [keptZoom] the zoom and pan the redraw puts back (the list grew under the shown photo)
 */
export function applyFilter(keepKey, keptZoom) {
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
    list = list.filter((it) => isFavourite(it.key));
  } else if (group) {
    const keys = new Set(group.keys);
    list = list.filter((it) => keys.has(it.key));
  }
  viewList = list === items ? items.slice() : list;
  const at = keepKey !== undefined && keepKey !== null ? firstInView([keepKey].flat()) : -1;
  setCurIdx(at >= 0 ? at : curIdx);
  announce('viewList', keptZoom);
}

/**
 * Moves d places through the view list, wrapping at both ends, without showing
 * the photo reached: the caller announces the current photo once it lands.
 * @returns {boolean} whether there was a photo to move to
 */
export function stepBy(d) {
  const n = viewList.length;
  if (!n) return false;
  if (d > 0) setNavDir(1);
  else if (d < 0) setNavDir(-1);
  const to = curIdx + d;
  // While a staged load still reads photos, the list's ends are not the folder's: a step stops there.
  if ((to < 0 || to >= n) && totalPhotosCount() > items.length) {
    const end = to < 0 ? 0 : n - 1;
    if (end === curIdx) return false;
    setCurIdx(end);
    return true;
  }
  setCurIdx(((to % n) + n) % n);
  return true;
}

/** Moves d places through the view list, wrapping at both ends. */
export function go(d) {
  if (stepBy(d)) announce('current');
}

/** Shows index i of the view list, clamped; the same index returns the photo to fit. */
export function goTo(i) {
  const n = viewList.length;
  if (!n) return;
  if (i !== curIdx) setNavDir(i > curIdx ? 1 : -1);
  setCurIdx(i);
  announce('current');
}
