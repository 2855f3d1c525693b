// The composition filter and the sort controls.

import { getSetting, setSetting } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { setTrText } from '../i18n/page-text.js';
import { tr } from '../i18n/translate.js';
import { renderBursts, setGroupFilter } from './bursts.js';
import { compOf, items } from './records.js';
import { applyFilter, compositionFilter, resortKeepingCurrent, setCurIdx } from './view-list.js';

const COMPOSITION_OPTIONS = [['all', 'すべて'], ['jpg', 'JPGのみ'], ['jpgraw', 'JPG+RAW'], ['raw', 'RAWのみ']];
const SORT_OPTIONS = [['name', 'ファイル名順'], ['date', '撮影日時順']];

/** The sort menu and the direction button as the sort order says. */
export function syncSortUI() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('sortSel'));
  if (sel) sel.value = getSetting('sortKey');
  const btn = $('btnSortDir');
  if (!btn) return;
  const [word, arrow] = getSetting('sortDir') === 'desc' ? ['降順', '↓'] : ['昇順', '↑'];
  setTrText(btn, `${word} ${arrow}`, `${tr(word)} ${arrow}`);
}

/** Option labels with their counts (none while nothing is loaded); the clear button shows off "all". */
export function syncFilterCounts() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  if (!sel) return;
  const counts = { all: items.length, jpg: 0, jpgraw: 0, raw: 0 };
  for (const it of items) counts[compOf(it)] += 1;
  const labels = Object.fromEntries(COMPOSITION_OPTIONS);
  for (const option of Array.from(sel.options || [])) {
    if (!(option.value in labels)) continue;
    const count = items.length ? `（${counts[option.value]}）` : '';
    setTrText(option, labels[option.value] + count, tr(labels[option.value]) + count);
  }
  const clear = $('btnFilterClear');
  if (clear) clear.hidden = compositionFilter() === 'all';
}

function makeOption(value, label) {
  const option = document.createElement('option');
  option.value = value;
  option.textContent = label;
  return option;
}

function makeLabelledButton(id, text, label) {
  const btn = document.createElement('button');
  btn.id = id;
  btn.type = 'button';
  btn.textContent = text;
  btn.title = label;
  btn.setAttribute('aria-label', label);
  return btn;
}

function logSortChange() {
  logOp(`並び順を変更：${getSetting('sortKey')}/${getSetting('sortDir')}`);
}

/** Builds the composition options and the sort controls once, after filterSel. */
export function initSortFilterUI() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  if (!sel || $('sortSel')) return;
  sel.replaceChildren(...COMPOSITION_OPTIONS.map(([value, label]) => makeOption(value, label)));
  sel.title = '写真の構成で絞り込み';
  sel.setAttribute('aria-label', '構成フィルター');

  const clear = makeLabelledButton('btnFilterClear', '✕', '絞り込みを解除');
  clear.hidden = true;
  clear.addEventListener('click', () => {
    sel.value = 'all';
    setGroupFilter(null);
    setCurIdx(0);
    applyFilter();
    renderBursts();
    syncFilterCounts();
  });

  const sortSel = document.createElement('select');
  sortSel.id = 'sortSel';
  sortSel.title = '写真の並び順';
  sortSel.setAttribute('aria-label', '並び順');
  sortSel.append(...SORT_OPTIONS.map(([value, label]) => makeOption(value, label)));
  sortSel.addEventListener('change', () => {
    setSetting('sortKey', sortSel.value === 'date' ? 'date' : 'name');
    logSortChange();
    resortKeepingCurrent();
  });

  const dirBtn = makeLabelledButton('btnSortDir', '', '昇順／降順を切り替え');
  dirBtn.addEventListener('click', () => {
    setSetting('sortDir', getSetting('sortDir') === 'asc' ? 'desc' : 'asc');
    syncSortUI();
    logSortChange();
    resortKeepingCurrent();
  });

  sel.after(clear, sortSel, dirBtn);
  syncSortUI();
  syncFilterCounts();
}

/** A new composition starts at the head of its view. */
function onCompositionChange() {
  setGroupFilter(null);
  setCurIdx(0);
  applyFilter();
  renderBursts();
}

export function wireCompositionFilter() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  if (sel) sel.addEventListener('change', onCompositionChange);
}
