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

/**
 * The staged load while it reads: merges the photos it has read so far, and
 * tells whether photos are still to come past the folder's first (-1) or last (1) name.
 * @typedef {{ mergeRead: () => void, moreAfter: (dir: number) => boolean }} StagedLoad
 */
/** @type {StagedLoad|null} given by the staged load (useStagedLoad) */
let stagedLoad = null;
/** Presses past the end of the photos read so far: moved once the staged load merges the photos they lead to. */
let owedSteps = 0;
/** @type {(() => void)[]} actions of keys pressed after owed presses, run in order once those land */
let waitingOnSteps = [];
let runningWaiting = false;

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
  owedSteps = 0;
  waitingOnSteps = [];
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
  if (owedSteps) moveBy(takeOwedSteps(), false);
  announce('viewList', keptZoom);
  runWaiting();
}

/** A staged load starts reading, or (null) another source replaces it: presses owed and what waits on them are dropped. @param {StagedLoad|null} load */
export function useStagedLoad(load) {
  stagedLoad = load;
  owedSteps = 0;
  waitingOnSteps = [];
}

/** The staged load has read everything: presses still owed (photos that could not be read) move through the folder now. */
export function stagedLoadDone() {
  stagedLoad = null;
  if (!owedSteps) return;
  moveBy(takeOwedSteps(), false);
  announce('current');
  runWaiting();
}

/** The presses owed, now to be moved: none are owed after. */
function takeOwedSteps() {
  const steps = owedSteps;
  owedSteps = 0;
  return steps;
}

/** Whether presses past the photos read so far wait for the staged load to merge the photos they lead to. */
export function stepsOwed() {
  return owedSteps !== 0;
}

/** Whether an action waits for presses that lead past the photos read so far. */
export function actionsWaitOnSteps() {
  return waitingOnSteps.length > 0;
}

/** Runs fn now, or once the presses owed before it have landed, after the actions already waiting. */
export function afterOwedSteps(/** @type {() => void} */ fn) {
  if (!owedSteps && !waitingOnSteps.length) fn();
  else waitingOnSteps.push(fn);
}

function runWaiting() {
  if (runningWaiting) return;
  runningWaiting = true;
  try {
    while (!owedSteps && waitingOnSteps.length) /** @type {() => void} */ (waitingOnSteps.shift())();
  } finally {
    runningWaiting = false;
  }
}

/**
 * Moves the current index by steps. Past an end of the view list while a
 * staged load still reads, the photos it has read are merged first; where
 * photos are still to come on that side the index stops at the end and owes
 * the rest, elsewhere it stops there while the load runs and wraps once it is done.
 * @param {boolean} mayMerge false inside a merge
 * @returns {boolean} whether it stopped at an end
 */
function moveBy(steps, mayMerge) {
  const dir = Math.sign(steps);
  const outside = () => curIdx + steps < 0 || curIdx + steps >= viewList.length;
  const whole = () => stagedLoad !== null && viewList.length === items.length;
  if (outside() && mayMerge && whole()) /** @type {StagedLoad} */ (stagedLoad).mergeRead();
  const n = viewList.length;
  const to = curIdx + steps;
  if (to >= 0 && to < n) {
    setCurIdx(to);
    return false;
  }
  if (totalPhotosCount() > items.length) {
    const end = to < 0 ? 0 : n - 1;
    if (whole() && /** @type {StagedLoad} */ (stagedLoad).moreAfter(dir)) owedSteps = to - end;
    setCurIdx(end);
    return true;
  }
  setCurIdx(((to % n) + n) % n);
  return false;
}

/**
 * Moves d places through the view list, wrapping at both ends, without showing
 * the photo reached: the caller announces the current photo once it lands.
 * While a staged load still reads, a step past the photos read so far stops
 * at the end and owes the rest of its places.
 * @returns {boolean} whether there was a photo to move to
 */
export function stepBy(d) {
  if (!viewList.length) return false;
  if (d > 0) setNavDir(1);
  else if (d < 0) setNavDir(-1);
  const from = curIdx;
  return !moveBy(takeOwedSteps() + d, true) || curIdx !== from;
}

/** Moves d places through the view list, wrapping at both ends; presses owed show with the merge that lands them. */
export function go(d) {
  if (stepBy(d) && !owedSteps) announce('current');
}

/** Shows index i of the view list, clamped; the same index returns the photo to fit. */
export function goTo(i) {
  const n = viewList.length;
  if (!n) return;
  // A photo chosen by place drops the presses still owed; what waited on them acts where they stopped.
  owedSteps = 0;
  runWaiting();
  if (i !== curIdx) setNavDir(i > curIdx ? 1 : -1);
  setCurIdx(i);
  announce('current');
}
