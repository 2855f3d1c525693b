// Mark sets and name ledgers.
// A mark belongs to a photo key, so a JPEG and its RAW files share it. The sets
// hold loaded photos only; the ledgers outlive loads, so a favourite comes back
// when the same base name is opened again while the page stays open, and a
// deletion mark when the same photo is (del-ledger.js).

import { announce } from '../core/changes.js';
import { $ } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { named, toast } from '../i18n/toast.js';
import { renderBursts, setGroupFilter } from '../library/bursts.js';
import { itemByKey, items } from '../library/records.js';
import { applyFilter, current, setCurIdx, setViewModeState, useFavourites, viewMode } from '../library/view-list.js';
import { followFolderHandle, stampFits, stampOf } from './del-ledger.js';
import { scheduleFavAutoSave } from './list-file.js';
import { openedFolder } from '../library/opened-source.js';

// Sets of photo keys (key -> true), ordered by insertion.
/** @type {Map<string, true>} */ export let picked = new Map();
/** @type {Map<string, true>} */ let pickedNames = new Map();
/** @type {Map<string, true>} */ export let delCand = new Map();
/** @type {Map<string, import('./del-ledger.js').MarkStamp[]>} key -> where it was marked */
let delCandNames = new Map();
/** The folder of the loaded photos, taken when they were handed over. */
export let marksFolder = openedFolder;
/** Their source for the deletion marks. @type {import('./del-ledger.js').MarkScope} */
export let markScope = marksFolder.scope();
/** @type {Map<string, true>} */ export let favPreloadNames = new Map();

useFavourites((key) => picked.has(key));

/** Whether the ledger holds a deletion mark made on this photo of the loaded source. */
const delStamped = (key, it) => (delCandNames.get(key) || []).some((stamp) => stampFits(stamp, it, markScope));

/**
 * A photo of the new source takes back its favourite mark by name (ledger, a
 * pre-read list file) and its deletion mark when it is the photo marked.
 * @param {import('../library/records.js').PhotoItem} it
 */
export function carryOverMarks(it) {
  if (pickedNames.has(it.key) || favPreloadNames.has(it.key)) picked.set(it.key, true);
  if (delStamped(it.key, it)) delCand.set(it.key, true);
}

/** Marks of a new source come from the ledgers in list order; the view shows all photos again. */
export function resetMarks() {
  marksFolder = openedFolder;
  markScope = marksFolder.scope();
  picked = new Map();
  delCand = new Map();
  for (const it of items) carryOverMarks(it);
  setViewModeState('all');
  markViewButtons('all');
  announce('viewMode', viewMode);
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
  const it = itemByKey(key);
  const others = (delCandNames.get(key) || []).filter((stamp) => !stampFits(stamp, it, markScope));
  if (on && it) others.push(stampOf(it, markScope));
  if (others.length) delCandNames.set(key, others);
  else delCandNames.delete(key);
}

/** Before a picked folder's photos are handed over: marks made in an earlier pick of it follow. */
export function followPickedFolder(handle) {
  return followFolderHandle([...delCandNames.values()].flat(), handle);
}

export function toggleFav() {
  const it = current();
  if (!it) return;
  if (picked.has(it.key)) {
    favSet(it.key, false);
    toast(['お気に入りを解除しました：', named(it.base)]);
  } else {
    favSet(it.key, true);
    toast(['★ お気に入りに登録しました：', named(it.base)]);
  }
  afterFavChange();
}

export function toggleDelCand() {
  const it = current();
  if (!it) return;
  if (delCand.has(it.key)) {
    delSet(it.key, false);
    toast(['削除候補から外しました：', named(it.base)]);
  } else {
    delSet(it.key, true);
    toast(['🗑 削除候補に入れました：', named(it.base)]);
  }
  afterDelChange();
}

/** In the favourites view an un-marked photo leaves the view; the one moving up becomes current. */
export function afterFavChange() {
  if (viewMode === 'fav') applyFilter();
  else announce('marks');
}

export function afterDelChange() {
  announce('marks');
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
  setViewModeState(mode);
  logOp(`表示切替：${mode === 'fav' ? 'お気に入りのみ' : 'すべて表示'}`);
  markViewButtons(mode);
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  if (mode === 'fav') {
    setGroupFilter(null);
    if (!cur || !picked.has(cur.key)) setCurIdx(0);
    announce('viewMode', viewMode);
    applyFilter(keepKey);
    renderBursts();
    toast(picked.size
      ? '★ お気に入りのみ表示（🔍 ピントチェック小窓 ON）'
      : 'お気に入りはまだありません。Insertで登録してください');
  } else {
    announce('viewMode', viewMode);
    applyFilter(keepKey);
    renderBursts();
  }
}

/** Remembers wanted keys for photos still to come, without marking or saving. */
export function rememberFavWant(want) {
  for (const key of want.keys()) {
    favPreloadNames.set(key, true);
    pickedNames.set(key, true);
  }
}
