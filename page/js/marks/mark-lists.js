// The sidebar lists of favourites and deletion candidates.

import { $ } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { compOf, itemByKey } from '../library/records.js';
import { jumpToKey } from '../library/view-list.js';
import { afterDelChange, afterFavChange, delCand, delSet, favSet, picked } from './sets.js';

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

/** One row: icon, the photo's name (a click shows it) and the button that un-marks it. */
function markListRow(kind, it) {
  const look = MARK_LISTS[kind];
  const row = document.createElement('div');
  row.className = 'picked-item';
  const icon = document.createElement('span');
  icon.textContent = look.icon;
  icon.style.color = look.colour;
  const name = document.createElement('span');
  name.className = 'name nm';
  name.textContent = it.base + markListComposition(it);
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
