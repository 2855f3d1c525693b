// Mark sets and name ledgers.
// A mark belongs to a photo key, so a JPEG and its RAW files share it. The sets
// hold loaded photos only; the ledgers outlive loads, so a mark comes back when
// the same base name is opened again while the page stays open.

import { $ } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../core/toast.js';
import { renderBursts, setGroupFilter } from '../library/bursts.js';
import { items } from '../library/records.js';
import { applyFilter, current, setCurIdx } from '../library/view-list.js';
import { scheduleFavAutoSave } from './list-file.js';
import { showCurrent } from '../viewer/display.js';
import { enterFavLoupe, leaveFavLoupe, updateLoupe } from '../viewer/loupe.js';

// Sets of photo keys (key -> true), ordered by insertion.
/** @type {Map<string, true>} */ export let picked = new Map();
/** @type {Map<string, true>} */ let pickedNames = new Map();
/** @type {Map<string, true>} */ export let delCand = new Map();
/** @type {Map<string, true>} */ let delCandNames = new Map();
/** @type {Map<string, true>} */ export let favPreloadNames = new Map();
export let viewMode = 'all';

/** A photo of the new source takes back the marks its name had (ledgers, a pre-read list file). */
export function carryOverMarks(key) {
  if (pickedNames.has(key) || favPreloadNames.has(key)) picked.set(key, true);
  if (delCandNames.has(key)) delCand.set(key, true);
}

/** Marks of a new source come from the ledgers in list order; the view shows all photos again. */
export function resetMarks() {
  picked = new Map();
  delCand = new Map();
  for (const it of items) carryOverMarks(it.key);
  viewMode = 'all';
  markViewButtons('all');
  leaveFavLoupe();
}

/** Marking again moves a key to the end of a set. */
function setKey(set, key, on) {
  set.delete(key);
  if (on) set.set(key, true);
}

/** @param {string} key @param {boolean} on */
export function favSet(key, on) {
  setKey(picked, key, on);
  setKey(pickedNames, key, on);
  if (!on) favPreloadNames.delete(key);
  scheduleFavAutoSave();
}

/** @param {string} key @param {boolean} on */
export function delSet(key, on) {
  setKey(delCand, key, on);
  setKey(delCandNames, key, on);
}

export function toggleFav() {
  const it = current();
  if (!it) return;
  if (picked.has(it.key)) {
    favSet(it.key, false);
    toast(`お気に入りを解除しました：${it.base}`);
  } else {
    favSet(it.key, true);
    toast(`★ お気に入りに登録しました：${it.base}`);
  }
  afterFavChange();
}

export function toggleDelCand() {
  const it = current();
  if (!it) return;
  if (delCand.has(it.key)) {
    delSet(it.key, false);
    toast(`削除候補から外しました：${it.base}`);
  } else {
    delSet(it.key, true);
    toast(`🗑 削除候補に入れました：${it.base}`);
  }
  afterDelChange();
}

/** In the favourites view an un-marked photo leaves the view; the one moving up becomes current. */
export function afterFavChange() {
  if (viewMode === 'fav') applyFilter();
  else showCurrent(true);
}

export function afterDelChange() {
  showCurrent(true);
}

function markViewButtons(mode) {
  const all = $('btnViewAll');
  const fav = $('btnViewFav');
  if (all) all.classList.toggle('active', mode === 'all');
  if (fav) fav.classList.toggle('active', mode === 'fav');
}

/** @param {'all'|'fav'} mode */
export function setViewMode(mode) {
  if (mode === viewMode) return;
  viewMode = mode;
  logOp(`表示切替：${mode === 'fav' ? 'お気に入りのみ' : 'すべて表示'}`);
  markViewButtons(mode);
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  if (mode === 'fav') {
    setGroupFilter(null);
    if (!cur || !picked.has(cur.key)) setCurIdx(0);
    enterFavLoupe();
    applyFilter(keepKey);
    renderBursts();
    toast(picked.size
      ? '★ お気に入りのみ表示（🔍 ピントチェック小窓 ON）'
      : 'お気に入りはまだありません。Insertで登録してください');
  } else {
    leaveFavLoupe();
    applyFilter(keepKey);
    renderBursts();
  }
  updateLoupe();
}

/** Remembers wanted keys for photos still to come, without marking or saving. */
export function rememberFavWant(want) {
  for (const key of want.keys()) {
    favPreloadNames.set(key, true);
    pickedNames.set(key, true);
  }
}
