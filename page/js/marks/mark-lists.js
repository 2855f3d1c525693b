// The sidebar lists of favourites and deletion candidates.

import { $ } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { compOf, itemByKey, items } from '../library/records.js';
import { renderBursts, setGroupFilter } from '../library/bursts.js';
import { syncFilterCounts } from '../library/controls.js';
import { renderPlaces, setPlaceFilter } from '../library/places.js';
import { applyFilter, goTo, viewList, viewMode } from '../library/view-list.js';
import { afterDelChange, afterFavChange, delCand, delSet, favSet, picked, setViewMode } from './sets.js';

/** "（JPG+RAW）", "（JPG）" or "（RAWのみ）". */
function markListComposition(it) {
  const comp = compOf(it);
  if (comp === 'jpgraw') return '（JPG+RAW）';
  if (comp === 'jpg') return '（JPG）';
  return '（RAWのみ）';
}

const MARK_LISTS = {
  fav: { listId: 'pickedList', icon: '★', colour: 'var(--accent2)', keyName: 'Insert' },
  del: { listId: 'delList', icon: '🗑', colour: 'var(--red)', keyName: 'Delete' },
};

/** Shows the photo with key, clearing the filters when it is out of view. */
function jumpToKey(key) {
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

/** One row: icon, the photo's name (a click shows it) and the button that un-marks it. */
function markListRow(kind, it) {
  const look = MARK_LISTS[kind];
  const row = document.createElement('div');
  row.className = 'picked-item';
  const icon = document.createElement('span');
  icon.textContent = look.icon;
  icon.style.color = look.colour;
  // The file name stays as it is; the composition and the tooltip are translated.
  const name = document.createElement('span');
  name.className = 'name';
  const base = document.createElement('span');
  base.className = 'nm';
  base.textContent = it.base;
  name.replaceChildren(base, document.createTextNode(markListComposition(it)));
  name.title = 'クリックでこの写真へジャンプ';
  name.addEventListener('click', () => jumpToKey(it.key));
  const off = document.createElement('button');
  off.type = 'button';
  off.textContent = '外す';
  off.addEventListener('click', () => {
    if (kind === 'fav') {
      favSet(it.key, false);
      afterFavChange();
      toast('お気に入りを解除しました');
    } else {
      delSet(it.key, false);
      afterDelChange();
      toast('削除候補から外しました');
    }
  });
  row.append(icon, name, off);
  return row;
}

/** @param {'fav'|'del'} kind @param {Map<string, true>} set */
function renderMarkList(kind, set) {
  const look = MARK_LISTS[kind];
  const box = $(look.listId);
  if (!box) return;
  if (!set.size) {
    box.innerHTML = `<p style="margin:0">まだありません。写真を表示して <kbd>${look.keyName}</kbd> を押してください。</p>`;
    return;
  }
  box.textContent = '';
  for (const key of set.keys()) {
    const it = itemByKey(key);
    if (it) box.append(markListRow(kind, it));
  }
}

export function renderPickedList() {
  renderMarkList('fav', picked);
}

export function renderDelList() {
  renderMarkList('del', delCand);
}
