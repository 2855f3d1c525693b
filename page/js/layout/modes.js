// Window modes: select mode (framed, full interface) and view mode (frameless,
// the photo only, its controls shown near the edges), and their wiring.

import { announce } from '../core/changes.js';
import { getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $, click, mainImg, setText, stage } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { desktopMode } from '../host/bridge.js';
import { goGroup, groupStartIndices } from '../library/bursts.js';
import { totalPhotosCount } from '../library/counters.js';
import { items } from '../library/records.js';
import { curIdx, current, go } from '../library/view-list.js';
import { delCand, picked, toggleDelCand, toggleFav } from '../marks/sets.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { requestResCheck } from '../viewer/resolution.js';
import { toggleAf, updateAfMarker } from '../viewer/markers.js';
import { toggleOverlay } from '../viewer/overlay.js';
import { applyZoom, clampPan, setFit, setZoomRel, toggleFit, zoomS, zoomToFocus } from '../viewer/zoom.js';
import { FIT_BAND_HI, FIT_BAND_LO, isFitZoom } from '../viewer/zoom-math.js';
import { watchBarLabels } from './bar-labels.js';
import { windowCall } from './host-window.js';
import { appMode, setAppModeValue } from './app-mode.js';
import { applyTopState, syncFilmUI, toggleFilm } from './panels.js';
import { onHoverMove, onTopEdgeEnter, syncViewVisibility } from './view-hover.js';
import { windowDragListeners } from './window-drag.js';

/** Set by the first setAppMode; only later changes are logged. */
export let appModeInitialized = false;
export function setPillLocked(locked) {
  takeSetting('pillLocked', Boolean(locked));
}

/** Switches the window mode; folder, photo, caches and marks carry over. */
export function setAppMode(mode) {
  const next = desktopMode && mode === 'view' ? 'view' : 'select';
  const view = next === 'view';
  if (appModeInitialized && next !== appMode) logOp(`モード切替：${view ? 'ビューモード' : 'セレクトモード'}`);
  appModeInitialized = true;
  setAppModeValue(next);
  applyTopState();
  document.body.classList.toggle('view-mode', view);
  document.body.classList.toggle('select-mode', !view);
  setText('brandName', view ? 'Kivrana Viewer' : 'Kivrana');
  showOnly('btnToView', desktopMode && !view);
  showOnly('btnEmptyViewFolder', desktopMode && view);
  applyDecorations();
  syncViewChrome();
  if (!isFitZoom(zoomS)) {
    // the stage has changed size under the zoomed photo
    clampPan();
    applyZoom();
  }
  updateAfMarker();
  announce('stage');
}

function showOnly(id, on) {
  const el = $(id);
  if (el) el.hidden = !on;
}

/** The window frame on in select mode, off in view mode. */
export function applyDecorations() {
  if (!desktopMode) return;
  windowCall('setDecorations', appMode === 'select');
}

const toggleClass = (id, name, on) => {
  const el = $(id);
  if (el) el.classList.toggle(name, Boolean(on));
};
const disable = (id, off) => {
  const el = /** @type {HTMLButtonElement|null} */ ($(id));
  if (el) el.disabled = off;
};

/** The view-mode buttons, group buttons, counter, pin and visibility for the current photo. */
export function syncViewChrome() {
  const cur = current();
  toggleClass('btnVAf', 'active', getSetting('afOn'));
  toggleClass('btnVOverlay', 'active', getSetting('overlayOn'));
  toggleClass('btnVFav', 'active', cur && picked.has(cur.key));
  toggleClass('btnVDel', 'active', cur && delCand.has(cur.key));
  syncFilmUI();
  const starts = groupStartIndices();
  const noPrev = !starts.some((i) => i < curIdx);
  const noNext = !starts.some((i) => i > curIdx);
  disable('btnPrevGroup', noPrev);
  disable('btnVPrevGroup', noPrev);
  disable('btnNextGroup', noNext);
  disable('btnVNextGroup', noNext);
  // the position among all loaded photos, as the main counter
  setText('viewCounter', cur ? `${items.indexOf(cur) + 1} / ${totalPhotosCount()}` : '– / –');
  toggleClass('btnPPin', 'active', getSetting('pillLocked'));
  syncViewVisibility();
}

const PILL_ZOOM_MIN = 0.2;
const PILL_ZOOM_MAX = 8;
const PILL_FIT_SNAP = 0.02;

/**
 * The pill bar's zoom after one step from s: 1 (fit) when the step reaches or
 * crosses fit or lands near it, else s × 1.25 or × 0.8 within 0.2 .. 8.
 */
function pillZoomTarget(s, dir) {
  const next = Math.min(PILL_ZOOM_MAX, Math.max(PILL_ZOOM_MIN, s * (dir > 0 ? 1.25 : 0.8)));
  const crossesDown = s > 1 && next <= FIT_BAND_HI;
  const crossesUp = s < 1 && next >= FIT_BAND_LO;
  if (crossesDown || crossesUp || Math.abs(next - 1) < PILL_FIT_SNAP) return 1;
  return next;
}

/** One zoom step of the pill bar about the stage centre. */
export function viewZoomStep(dir) {
  const item = current();
  if (!item || !hasDisp(item) || !mainImg || !mainImg.offsetWidth) return;
  const next = pillZoomTarget(zoomS, dir);
  if (next === 1) {
    setFit();
    return;
  }
  setZoomRel(next, 0.5, 0.5, (stage ? stage.clientWidth : 0) / 2, (stage ? stage.clientHeight : 0) / 2);
  requestResCheck();
}

function togglePillLock() {
  setSetting('pillLocked', !getSetting('pillLocked'));
  syncViewChrome();
  toast(getSetting('pillLocked') ? 'コントロールバーをロックしました（常時表示）' : 'コントロールバーのロックを解除しました');
}

/** @type {[string, () => void][]} the view-mode controls; the folder, rotation, feedback and close buttons are wired with their kin */
const MODE_BUTTONS = [
  ['btnToView', () => setAppMode('view')],
  ['btnToSelect', () => setAppMode('select')],
  ['btnCornerSelect', () => setAppMode('select')],
  ['btnVAf', () => toggleAf()],
  ['btnVOverlay', () => toggleOverlay()],
  ['btnVFav', () => toggleFav()],
  ['btnVDel', () => toggleDelCand()],
  ['btnVFilm', () => toggleFilm()],
  ['btnVPrevGroup', () => goGroup(-1)],
  ['btnVNextGroup', () => goGroup(1)],
  ['btnWinMin', () => windowCall('minimize')],
  ['btnWinMax', () => windowCall('toggleMaximize')],
  ['btnPPrev', () => go(-1)],
  ['btnPNext', () => go(1)],
  ['btnPFit', () => toggleFit()],
  ['btnPFocus', () => zoomToFocus()],
  ['btnPZoomIn', () => viewZoomStep(1)],
  ['btnPZoomOut', () => viewZoomStep(-1)],
  ['btnPPin', () => togglePillLock()],
];

/** Wires the mode buttons, the window drag and the hover zones; the desktop build starts framed. */
export function wireModes() {
  for (const [id, fn] of MODE_BUTTONS) click(id, fn);
  /** @type {[EventTarget|null, string, EventListener][]} */
  const listeners = [
    ...windowDragListeners(),
    [document, 'mousemove', onHoverMove],
    [$('viewTopEdge'), 'pointerenter', onTopEdgeEnter],
  ];
  for (const [target, type, fn] of listeners) if (target) target.addEventListener(type, fn);
  if (desktopMode) {
    document.body.classList.add('desktop');
    setAppMode('select');
    watchBarLabels($('viewTopBar'));
  }
}
