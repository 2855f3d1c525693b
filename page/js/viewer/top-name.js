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

/** The top bar names the current photo with its composition chip, else the source. */
export function updateTopName() {
  const nameEl = $('folderName');
  if (!nameEl) return;
  const chips = $('topChips');
  const cur = items.length ? current() : null;
  if (cur) {
    nameEl.textContent = cur.displayName;
    nameEl.title = cur.displayName;
    nameEl.setAttribute('data-no-i18n', '');
    nameEl.classList.add('is-file');
    if (chips) {
      chips.innerHTML = CHIP_BY_COMP[compOf(cur)];
      chips.hidden = false;
    }
    return;
  }
  nameEl.textContent = sourceLabel;
  nameEl.title = sourceLabel;
  nameEl.removeAttribute('data-no-i18n');
  nameEl.classList.remove('is-file');
  if (chips) {
    chips.hidden = true;
    chips.innerHTML = '';
  }
}
