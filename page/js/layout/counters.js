// The counters of the top bar, the sidebar and the overlay.

import { $, setText } from '../core/dom.js';
import { fmtSize } from '../core/format.js';
import { syncFilterCounts } from '../library/controls.js';
import { totalPhotosCount } from '../library/counters.js';
import { items } from '../library/records.js';
import { current } from '../library/view-list.js';
import { renderDelList, renderPickedList } from '../marks/mark-lists.js';
import { delCand, picked } from '../marks/sets.js';
import { syncViewChrome } from './modes.js';

function currentFileSize(item) {
  if (!item) return 0;
  if (item.jpg) return item.jpg.size;
  return item.raws.length ? item.raws[0].file.size : 0;
}

/** Writes every counter; the position counts in items, not in the view. */
export function updateStats() {
  const total = totalPhotosCount();
  setText('statTotal', total);
  setText('statRaw', items.filter((it) => it.raws.length > 0).length);
  setText('statPicked', picked.size);
  setText('favCount', `（${picked.size}）`);
  const cur = current();
  setText('statSize', cur ? fmtSize(currentFileSize(cur)) : '0 MB');

  const pos = cur ? items.indexOf(cur) + 1 : 0;
  const counter = $('counter');
  // Numbers only: no file-derived text reaches the markup.
  if (counter) counter.innerHTML = `<b>${pos || '–'}</b>/ ${total || '–'} 枚`;
  const bar = $('progressBar');
  if (bar) bar.style.width = `${pos && total ? (pos / total) * 100 : 0}%`;
  setText('curOverlayPos', cur ? `${pos} / ${total}` : '');
  setText('delCount', delCand.size ? `（${delCand.size}件）` : '');

  renderPickedList();
  renderDelList();
  syncFilterCounts();
  syncViewChrome();
}
