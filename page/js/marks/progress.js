// The progress block of the copy and deletion dialogs: ids are the prefix
// ("bulk" or "del") followed by Progress, ProgressBar, ProgressText and ProgressName.

import { $, setText } from '../core/dom.js';

function paintProgress(prefix, shown, percent, text, name) {
  const block = $(`${prefix}Progress`);
  const bar = $(`${prefix}ProgressBar`);
  if (block) block.hidden = !shown;
  if (bar) bar.style.width = `${percent}%`;
  setText(`${prefix}ProgressText`, text);
  setText(`${prefix}ProgressName`, name);
}

/** Shows done of total, the bar to the nearest whole percent, and the name (or nothing). */
export function setProgress(prefix, done, total, name) {
  const percent = total > 0 ? Math.round((done / total) * 100) : 0;
  paintProgress(prefix, true, percent, `${done} / ${total} 件`, name || '');
}

export function resetProgress(prefix) {
  paintProgress(prefix, false, 0, '0 / 0 件', '');
}
