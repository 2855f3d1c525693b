// The settings dialog (language, text size, marker opacity, cache mode, side panel) and the
// change log's dialog: every control takes effect and is saved as it changes.

import { commitSettings, getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $, click } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { applySideW, refreshAfterPanelResize } from '../layout/panel-sizes.js';
import { setFilmCollapsed } from '../layout/panels.js';
import { SIDE_SECTIONS, normSideLayout } from '../layout/side-layout.js';
import { applySideLayout } from '../layout/side-sections.js';
import { preloadAround } from '../pipeline/preload.js';
import { applyCacheProfile, setCacheMode } from '../pipeline/tiers.js';
import { setAfOpacity } from '../viewer/markers.js';
import { closeChangelog, openChangelog } from '../i18n/changelog.js';
import { i18nWalk } from '../i18n/page-text.js';
import { toast } from '../i18n/toast.js';
import { uiLang } from '../i18n/translate.js';
import { applyLang } from './language.js';

/** Takes the text size setting without saving: start-up's restore. */
export function setFontSizeSel(size) { takeSetting('fontSize', size); }

const FONT_SCALES = { s: 1, m: 1.12, l: 1.28 };
const SIDE_W_MIN = 240;
const SIDE_W_MAX = 720;
const SIDE_W_STEP = 4;
const SIDE_W_UNSET = 384;

/** The text-size buttons of the settings dialog. @returns {HTMLElement[]} */
const fontButtons = () => /** @type {HTMLElement[]} */ (Array.from($('setFontRow')?.children || []))
  .filter((btn) => btn.dataset.fs);

/** Sets the text scale of every text from the fontSize setting and marks its button. */
export function applyFontSize() {
  document.documentElement?.style.setProperty('--fs', String(FONT_SCALES[getSetting('fontSize')] ?? FONT_SCALES.m));
  for (const btn of fontButtons()) btn.classList.toggle('active', btn.dataset.fs === getSetting('fontSize'));
}

/** The width range's value for a panel width: 384 without one, clamped, on the range's steps. */
export function sideWidthOnRange(/** @type {number} */ width) {
  const clamped = Math.min(SIDE_W_MAX, Math.max(SIDE_W_MIN, Math.round(width) || SIDE_W_UNSET));
  return Math.min(SIDE_W_MAX, SIDE_W_MIN + Math.round((clamped - SIDE_W_MIN) / SIDE_W_STEP) * SIDE_W_STEP);
}

const sidePanelWidth = () => document.querySelector('.side')?.getBoundingClientRect().width ?? 0;

function setSectionHidden(/** @type {string} */ id, /** @type {boolean} */ hidden) {
  const layout = getSetting('sideLayout');
  if (!layout) return;
  const hiddenIds = { ...normSideLayout(layout).hidden };
  if (hidden) hiddenIds[id] = true; else delete hiddenIds[id];
  layout.hidden = hiddenIds;
  applySideLayout();
  commitSettings('sideLayout');
}

/** One check box per side panel section, in default order, checked unless hidden. */
function fillSectionChecks() {
  const box = $('setSecChecks');
  if (!box) return;
  const { hidden } = normSideLayout(getSetting('sideLayout'));
  box.replaceChildren(...SIDE_SECTIONS.map(({ id, name }) => {
    const label = document.createElement('label');
    const check = document.createElement('input');
    check.type = 'checkbox';
    check.checked = !hidden[id];
    check.addEventListener('change', () => setSectionHidden(id, !check.checked));
    label.append(check, document.createTextNode(name));
    return label;
  }));
}

function syncSideWidth() {
  const range = /** @type {HTMLInputElement|null} */ ($('setSideWidth'));
  if (!range) return;
  range.value = String(sideWidthOnRange(sidePanelWidth()));
  const label = $('setSideWidthVal');
  if (label) label.textContent = `${range.value}px`;
}

/** Brings every control of the settings dialog up to date. */
export function syncSettingsUI() {
  const menu = /** @type {HTMLSelectElement|null} */ ($('setLangSel'));
  if (menu) menu.value = getSetting('lang');
  applyFontSize();
  setAfOpacity(getSetting('afOpacity'));
  setCacheMode(getSetting('cacheMode'));
  try { applyCacheProfile(); } catch (_) { /* the hint keeps its text */ }
  fillSectionChecks();
  syncSideWidth();
  const modal = $('settingsModal');
  if (uiLang !== 'ja' && modal) i18nWalk(modal);
}

export function openSettings() {
  syncSettingsUI();
  const modal = $('settingsModal');
  if (modal) modal.hidden = false;
}

export function closeSettings() {
  const modal = $('settingsModal');
  if (modal) modal.hidden = true;
}

/** Closes a dialog on a click of its backdrop itself, not inside its box. */
function closeOnBackdrop(/** @type {string} */ id, /** @type {() => void} */ close) {
  const backdrop = $(id);
  if (backdrop) backdrop.addEventListener('click', (e) => { if (e.target === backdrop) close(); });
}

function wireLanguageMenu() {
  const menu = /** @type {HTMLSelectElement|null} */ ($('setLangSel'));
  if (!menu) return;
  menu.addEventListener('change', () => {
    setSetting('lang', menu.value);
    applyLang();
    logOp(`表示言語を変更：${getSetting('lang')}（実効 ${uiLang}）`);
  });
}

function wireFontButtons() {
  for (const btn of fontButtons()) {
    btn.addEventListener('click', () => {
      setSetting('fontSize', btn.dataset.fs || 'm');
      applyFontSize();
      refreshAfterPanelResize();
    });
  }
}

function wireCacheMenu() {
  const menu = /** @type {HTMLSelectElement|null} */ ($('cacheModeSel'));
  if (!menu) return;
  menu.addEventListener('change', () => {
    setCacheMode(menu.value);
    commitSettings('cacheMode');
    applyCacheProfile();
    preloadAround();
  });
}

function wireSideWidth() {
  const range = /** @type {HTMLInputElement|null} */ ($('setSideWidth'));
  if (!range) return;
  range.addEventListener('input', () => {
    const label = $('setSideWidthVal');
    if (label) label.textContent = `${range.value}px`;
    applySideW(Number(range.value));
  });
  range.addEventListener('change', () => {
    refreshAfterPanelResize();
    commitSettings('sideRatio');
  });
}

function resetSideLayout() {
  const layout = getSetting('sideLayout');
  if (layout) Object.assign(layout, normSideLayout(null));
  applySideLayout();
  commitSettings('sideLayout');
  syncSettingsUI();
  toast('サイドバーを初期状態に戻しました');
}

/** The brand badge opens the change log on a click, Enter or Space; the key goes no further. */
function wireBrandBadge() {
  const badge = $('brandBadge');
  if (!badge) return;
  badge.addEventListener('click', openChangelog);
  badge.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    e.stopPropagation();
    openChangelog();
  });
}

/** Wires both dialogs, the brand badge and the bottom pin. */
export function initSettingsUI() {
  click('btnSettings', openSettings);
  click('btnSettingsClose', closeSettings);
  closeOnBackdrop('settingsModal', closeSettings);
  wireLanguageMenu();
  wireFontButtons();
  wireCacheMenu();
  wireSideWidth();
  click('btnSetChangelog', openChangelog);
  click('btnSetResetLayout', resetSideLayout);
  click('btnChangelogClose', closeChangelog);
  closeOnBackdrop('changelogModal', closeChangelog);
  wireBrandBadge();
  click('btnBottomPin', () => setFilmCollapsed(!getSetting('filmCollapsed')));
}
