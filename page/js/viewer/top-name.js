// The top bar's name: the current photo with its composition chip, else the source's label.

import { $ } from '../core/dom.js';
import { sourceLabel } from '../library/opened-source.js';
import { compOf, items } from '../library/records.js';
import { current } from '../library/view-list.js';

const CHIP_BY_COMP = {
  jpgraw: '<span class="tchip raw">JPG+RAW</span>',
  jpg: '<span class="tchip">JPGのみ</span>',
  raw: '<span class="tchip raw">RAWのみ</span>',
};

/** @type {{text: string, isFile: boolean, chipHtml: string}|null} what the bar shows, as last written */
let written = null;

/** The top bar names the current photo with its composition chip, else the source. */
export function updateTopName() {
  const nameEl = $('folderName');
  if (!nameEl) return;
  const cur = items.length ? current() : null;
  const wanted = cur
    ? { text: cur.displayName, isFile: true, chipHtml: CHIP_BY_COMP[compOf(cur)] }
    : { text: sourceLabel, isFile: false, chipHtml: '' };
  // A rewrite repaints the stage under the bar, so the same name is left as it stands.
  if (written && written.text === wanted.text && written.isFile === wanted.isFile
    && written.chipHtml === wanted.chipHtml) return;
  written = wanted;
  nameEl.textContent = wanted.text;
  nameEl.title = wanted.text;
  if (wanted.isFile) nameEl.setAttribute('data-no-i18n', '');
  else nameEl.removeAttribute('data-no-i18n');
  nameEl.classList.toggle('is-file', wanted.isFile);
  const chips = $('topChips');
  if (!chips) return;
  chips.innerHTML = wanted.chipHtml;
  chips.hidden = !wanted.isFile;
}
