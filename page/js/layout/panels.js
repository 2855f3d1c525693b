// Side panel, bottom dock (under bar and filmstrip) and top bar: their stored open
// states, sizes and section layout, collapsing, peeking and the pin buttons.

import { getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $, filmstrip } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { tr } from '../i18n/translate.js';
import { items } from '../library/records.js';
import { current } from '../library/view-list.js';
import { appMode } from './app-mode.js';
import { refreshAfterPanelResize } from './panel-sizes.js';


export let filmPeek = false;
export let sidePeek = false;
export let topPeek = false;

export const layoutEl = $('layout');
export const maincolEl = /** @type {HTMLElement|null} */ (document.querySelector('.maincol'));
const sideEl = /** @type {HTMLElement|null} */ (document.querySelector('.side'));

const PEEK_CLOSE_MS = 260;
/** @type {ReturnType<typeof setTimeout>|0} shared by the side panel and the dock */
let peekTimer = 0;
/** @type {ReturnType<typeof setTimeout>|0} */
let topPeekTimer = 0;

// Plain setters for the restore at start, which applies and never saves.
export function setFilmOn(on) { takeSetting('filmOn', on); }
export function restoreFilmCollapsed(collapsed) { takeSetting('filmCollapsed', collapsed); }
export function restoreSideOpen(open) { takeSetting('sideOpen', open); }
export function restoreTopOpen(open) { takeSetting('topOpen', open); }
export function setSideRatio(ratio) { takeSetting('sideRatio', ratio); }
export function setFilmRatio(ratio) { takeSetting('filmRatio', ratio); }
/** @param {import('./side-layout.js').SideLayout} layout */
export function setSideLayout(layout) { takeSetting('sideLayout', layout); }

const inViewMode = () => appMode === 'view';
const dockCollapsed = () => getSetting('filmCollapsed') && !inViewMode();
const topCollapsed = () => !getSetting('topOpen') && !inViewMode();

function toggleOn(el, name, on) {
  if (el) el.classList.toggle(name, Boolean(on));
}

function showEl(el, on) {
  if (el) el.hidden = !on;
}

/** The side panel open, collapsed to its handle, or peeking over the photo. */
export function applySideState() {
  toggleOn(layoutEl, 'side-closed', !getSetting('sideOpen'));
  toggleOn(sideEl, 'peek', sidePeek && !getSetting('sideOpen'));
  showEl($('sideHandle'), !getSetting('sideOpen'));
}

export function setSideOpen(open) {
  setSetting('sideOpen', Boolean(open));
  if (getSetting('sideOpen')) sidePeek = false;
  applySideState();
  logOp(getSetting('sideOpen') ? 'サイドバーを固定表示' : 'サイドバーを収納');
  refreshAfterPanelResize();
}

/** The filmstrip, the dock, their switches, handle and pin; the splitter while a photo is shown. */
export function syncFilmUI() {
  const collapsed = dockCollapsed();
  const dock = $('bottomDock');
  toggleOn(dock, 'bottom-off', collapsed && !filmPeek);
  toggleOn(dock, 'bottom-peek', collapsed && filmPeek);
  toggleOn(filmstrip, 'film-off', !getSetting('filmOn'));
  toggleOn($('btnFilm'), 'active', getSetting('filmOn'));
  toggleOn($('btnVFilm'), 'active', getSetting('filmOn'));
  showEl($('filmHandle'), collapsed);
  syncPinButtons();
  if (items.length && current()) showEl($('hSplit'), filmVisible());
}

/** The filmstrip is seen: on, and its dock not collapsed (view mode ignores the collapse). */
export function filmVisible() {
  return getSetting('filmOn') && !(getSetting('filmCollapsed') && appMode !== 'view');
}

/** The filmstrip's splitter: shown with a photo while the filmstrip is seen. */
export function syncSplitter() {
  showEl($('hSplit'), Boolean(current()) && filmVisible());
}

export function setFilmCollapsed(collapsed) {
  setSetting('filmCollapsed', Boolean(collapsed));
  if (!getSetting('filmCollapsed')) filmPeek = false;
  syncFilmUI();
  logOp(getSetting('filmCollapsed') ? '下部帯（ボタン＋フィルムストリップ）を収納' : '下部帯を固定表示');
  refreshAfterPanelResize();
}

/** The filmstrip on or off; switching it on restores a collapsed dock so the strip is seen. */
export function toggleFilm() {
  const on = !getSetting('filmOn');
  if (on) takeSetting('filmCollapsed', false);
  filmPeek = false;
  setSetting('filmOn', on);
  syncFilmUI();
  logOp(getSetting('filmOn') ? 'フィルムストリップを表示' : 'フィルムストリップを非表示');
  toast(getSetting('filmOn') ? '🎞 フィルムストリップを表示します' : '🎞 フィルムストリップを隠しました');
  // the stage has changed height under the photo
  refreshAfterPanelResize();
}

/** The top bar pinned, hidden behind its handle, or peeking over the page. */
export function applyTopState() {
  const collapsed = topCollapsed();
  const bar = $('topbar');
  toggleOn(bar, 'top-peek', collapsed && topPeek);
  showEl(bar, !(collapsed && !topPeek));
  showEl($('topHandle'), collapsed);
  syncPinButtons();
}

export function setTopOpen(open) {
  setSetting('topOpen', Boolean(open));
  if (getSetting('topOpen')) topPeek = false;
  applyTopState();
  logOp(getSetting('topOpen') ? '上部バーを固定表示' : '上部バーを収納');
  refreshAfterPanelResize();
}

/** Opened by a drag on the side handle: no save yet, the release saves. */
export function openSideByHandle() {
  takeSetting('sideOpen', true);
  sidePeek = false;
  applySideState();
  logOp('サイドバーを固定表示（取っ手ドラッグ）');
}

/** Restored by a drag on the dock handle: no save yet, the release saves. */
export function restoreDockByHandle() {
  takeSetting('filmCollapsed', false);
  filmPeek = false;
  syncFilmUI();
  logOp('下部帯を固定表示（取っ手ドラッグ）');
}

/** Cancels the pending peek close; shows the collapsed side panel or dock over the photo. */
export function keepPeek(kind) {
  clearTimeout(peekTimer);
  peekTimer = 0;
  if (kind === 'side' && !getSetting('sideOpen') && !sidePeek) {
    sidePeek = true;
    applySideState();
  } else if (kind === 'film' && dockCollapsed() && !filmPeek) {
    filmPeek = true;
    syncFilmUI();
  }
}

/** Both peeks end 260 ms from now, unless a pointer entry keeps them. */
export function releasePeek() {
  clearTimeout(peekTimer);
  peekTimer = setTimeout(() => {
    peekTimer = 0;
    if (sidePeek) {
      sidePeek = false;
      applySideState();
    }
    if (filmPeek) {
      filmPeek = false;
      syncFilmUI();
    }
  }, PEEK_CLOSE_MS);
}

export function keepTopPeek() {
  if (inViewMode()) return;
  clearTimeout(topPeekTimer);
  topPeekTimer = 0;
  if (!getSetting('topOpen') && !topPeek) {
    topPeek = true;
    applyTopState();
  }
}

export function releaseTopPeek() {
  if (inViewMode()) return;
  clearTimeout(topPeekTimer);
  topPeekTimer = setTimeout(() => {
    topPeekTimer = 0;
    if (topPeek) {
      topPeek = false;
      applyTopState();
    }
  }, PEEK_CLOSE_MS);
}

/** @type {[string, () => boolean, string, string, string][]} button id, pinned, title pinned, title otherwise, label */
const PINS = [
  ['btnTopCollapse', () => getSetting('topOpen'), '上部バーを固定表示中（押すと自動で隠れるようになります）',
    '上部バーは自動で隠れます（押すと固定表示に戻ります）', '上部バーの固定表示'],
  ['btnBottomPin', () => !getSetting('filmCollapsed'), '下部帯を固定表示中（押すと自動で隠れるようになります）',
    '下部帯は自動で隠れます（押すと固定表示に戻ります）', '下部帯の固定表示'],
];

/** The pin buttons' look, titles and labels, in the chosen language. */
export function syncPinButtons() {
  for (const [id, isPinned, pinnedTitle, autoTitle, label] of PINS) {
    const btn = $(id);
    if (!btn) continue;
    const pinned = isPinned();
    btn.classList.toggle('pinned', pinned);
    btn.title = tr(pinned ? pinnedTitle : autoTitle);
    btn.setAttribute('aria-label', tr(label));
  }
}
