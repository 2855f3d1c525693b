// The app-wide input: the key map, pointer and touch input on the stage, and
// the one place that adds their listeners.

import { passNow } from '../core/changes.js';
import { $, click, mainImg, stage } from '../core/dom.js';
import { desktopMode } from '../host/bridge.js';
import { noteInteraction } from '../library/background.js';
import { clearGroupFilter, goGroup, groupFilter } from '../library/bursts.js';
import { actionsWaitOnSteps, afterOwedSteps, current, go, goTo, isSet, viewList } from '../library/view-list.js';
import { toggleDelCand, toggleFav } from '../marks/sets.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { requestResCheck } from './resolution.js';
import { toggleLoupe } from './loupe.js';
import { afFocusCenter } from './focus-frames.js';
import { toggleAf } from './markers.js';
import { landPresses, navigatePress } from './key-passing.js';
import { toggleOverlay } from './overlay.js';
import { isFitZoom, wheelPixels, wheelZoom } from './zoom-math.js';
import {
  cursorFractions, fitScaleAbs, imgBox, panTo, panX, panY, rotateCurrent, setFit, setZoomRel, stageH, toggleFit,
  toggleFitAt, zoomS, zoomToFocus, zoomedIn,
} from './zoom.js';

const SWIPE_MIN_PX = 48;
/** @type {{x: number, y: number, px: number, py: number}|null} */ let panDrag = null;
/** @type {number|null} */ let tx = null; // x of a touch start on the stage

const insideButton = (target) => Boolean(target && typeof target.closest === 'function' && target.closest('button'));

/** Pointer position relative to the stage. */
function stagePoint(e) {
  const rect = stage.getBoundingClientRect();
  return { x: e.clientX - rect.left, y: e.clientY - rect.top };
}

function onStageWheel(e) {
  const item = current();
  if (!item || !hasDisp(item) || !mainImg || !mainImg.offsetWidth || !mainImg.naturalWidth) return;
  e.preventDefault();
  const p = stagePoint(e);
  const f = cursorFractions(p.x, p.y);
  const ns = wheelZoom(zoomS, wheelPixels(e.deltaY, e.deltaMode, stageH()), fitScaleAbs());
  if (ns === zoomS) return;
  if (ns === 1) {
    setFit();
    return;
  }
  setZoomRel(ns, f.fx, f.fy, p.x, p.y);
  requestResCheck();
}

function onStagePointerDown(e) {
  if (!zoomedIn() || insideButton(e.target)) return;
  if (e.button !== undefined && e.button !== 0) return;
  panDrag = { x: e.clientX, y: e.clientY, px: panX, py: panY };
  stage.classList.add('panning');
  try {
    stage.setPointerCapture(e.pointerId);
  } catch (_) {
    // capture is a convenience; the drag works without it
  }
}

function onStagePointerMove(e) {
  if (!panDrag) return;
  panTo(panDrag.px + (e.clientX - panDrag.x), panDrag.py + (e.clientY - panDrag.y));
}

function onStagePointerUp() {
  panDrag = null;
  stage.classList.remove('panning');
}

function onStageDblClick(e) {
  if (insideButton(e.target)) return;
  if (!isFitZoom(zoomS)) {
    setFit();
    return;
  }
  const center = afFocusCenter(current());
  if (center) {
    toggleFitAt(center.cx, center.cy);
    return;
  }
  const box = imgBox();
  if (!box.w || !box.h) {
    toggleFit();
    return;
  }
  const p = stagePoint(e);
  const f = cursorFractions(p.x, p.y);
  toggleFitAt(f.fx, f.fy);
}

function onStageTouchStart(e) {
  tx = e.touches && e.touches.length ? e.touches[0].clientX : null;
}

function onStageTouchEnd(e) {
  if (tx === null) return;
  const start = tx;
  tx = null;
  if (zoomedIn()) return;
  const end = e.changedTouches && e.changedTouches.length ? e.changedTouches[0].clientX : start;
  const dx = end - start;
  if (Math.abs(dx) > SWIPE_MIN_PX) go(dx < 0 ? 1 : -1);
}

/** A focused control gives the focus back, so the keys act on the photo after a click on it. */
function releaseFocus() {
  const active = /** @type {HTMLElement|null} */ (document.activeElement);
  if (active && active !== document.body && typeof active.blur === 'function') active.blur();
}

/**
 * No focus change, caret or text selection on the photo; view mode at fit keeps it for the window
 * drag. A menu or field that held the focus gives it back either way.
 */
function onStageMouseDown(e) {
  if (insideButton(e.target)) return;
  releaseFocus();
  if (desktopMode && document.body.classList.contains('view-mode') && isFitZoom(zoomS)) return;
  e.preventDefault();
}

/**
 * Every modal dialog, given by the start-up (wireZoomAndInput): while one is open, Escape closes
 * the one on top and every other key is left to the dialog. Listed top first.
 * @type {[string, () => void][]}
 */
let blockingDialogs = [];

/** @type {Record<string, [(e: KeyboardEvent) => void, boolean]>} key value -> [action, default prevented] */
const KEY_ACTIONS = {
  ArrowRight: [(e) => navigatePress(1, e.key, e.timeStamp), true],
  ' ': [(e) => navigatePress(1, e.key, e.timeStamp), true],
  ArrowLeft: [(e) => navigatePress(-1, e.key, e.timeStamp), true],
  Backspace: [(e) => navigatePress(-1, e.key, e.timeStamp), true],
  PageDown: [() => go(10), true],
  PageUp: [() => go(-10), true],
  Home: [() => goTo(0), true],
  End: [() => goTo(viewList.length - 1), true],
  Insert: [() => toggleFav(), true],
  Enter: [() => toggleFav(), true],
  Delete: [() => toggleDelCand(), true],
  f: [() => toggleFit(), false],
  F: [() => toggleFit(), false],
  i: [() => toggleOverlay(), false],
  I: [() => toggleOverlay(), false],
  a: [() => toggleAf(), false],
  A: [() => toggleAf(), false],
  l: [() => toggleLoupe(), false],
  L: [() => toggleLoupe(), false],
  z: [() => zoomToFocus(), false],
  Z: [() => zoomToFocus(), false],
  r: [() => rotateCurrent(1), false],
  R: [() => rotateCurrent(-1), false],
  g: [() => goGroup(1), true],
  G: [() => goGroup(-1), true],
};

const PASSING_KEYS = new Set(['ArrowRight', ' ', 'ArrowLeft', 'Backspace']); // held, they pass photos over
const TYPING_TAGS = ['INPUT', 'SELECT', 'TEXTAREA'];

function onKeyDown(e) {
  // Any other key ends a run of arrow presses: what it does acts on the photo they led to, shown first.
  if (!PASSING_KEYS.has(e.key)) landPresses();
  for (const [id, close] of blockingDialogs) {
    const modal = $(id);
    if (modal && !modal.hidden) {
      if (e.key === 'Escape') {
        e.preventDefault();
        close();
      }
      return;
    }
  }
  if (e.target && TYPING_TAGS.includes(e.target.tagName)) return;
  if (!viewList.length) return;
  if (e.key === 'Escape') {
    if (isSet(groupFilter)) {
      e.preventDefault();
      clearGroupFilter();
    }
    return;
  }
  if (!Object.prototype.hasOwnProperty.call(KEY_ACTIONS, e.key)) return;
  const [run, prevent] = KEY_ACTIONS[e.key];
  if (prevent) e.preventDefault();
  // A key after presses that lead past the photos read so far acts on the photo they lead to, once it is merged.
  if (PASSING_KEYS.has(e.key) && !actionsWaitOnSteps()) run(e);
  else afterOwedSteps(() => run(e));
  // What the key changed draws in this task: WebKit without compositing paints a change made
  // in an input event at once, but a frame asked for by requestAnimationFrame on its own
  // 60 Hz clock, up to 16 ms later.
  passNow();
}

/** A clicked button gives the focus back, so Space and Enter never act on it as well. */
function onDocumentClick(e) {
  const target = e.target;
  const btn = target && typeof target.closest === 'function' ? target.closest('button') : null;
  if (btn && document.activeElement === btn) btn.blur();
}

/** A choice in a menu outside the dialogs gives the focus back, so the next key acts on the photo. */
function onDocumentChange(e) {
  const target = e.target;
  if (!target || target.tagName !== 'SELECT' || document.activeElement !== target) return;
  if (typeof target.closest === 'function' && target.closest('.modal-backdrop')) return;
  target.blur();
}

// The user's own actions, seen before any handler: background work gives way to them, not to
// the shows that a merge, a scan or a restore makes.
const USER_ACTIONS = ['keydown', 'pointerdown', 'wheel', 'click'];
const USER_ACTION_OPTIONS = { capture: true, passive: true };

/** The input listeners of the document, the window, the image and the stage: [target, type, handler, options]. */
function inputListeners() {
  /** @type {[EventTarget|null, string, EventListener, AddEventListenerOptions?][]} */
  const all = [
    ...USER_ACTIONS.map((type) => /** @type {[EventTarget, string, EventListener, AddEventListenerOptions]} */ (
      [document, type, noteInteraction, USER_ACTION_OPTIONS])),
    [document, 'keydown', onKeyDown],
    [document, 'click', onDocumentClick],
    [document, 'change', onDocumentChange],
    [mainImg, 'dragstart', preventDefault],
    [stage, 'wheel', onStageWheel, { passive: false }],
    [stage, 'pointerdown', onStagePointerDown],
    [stage, 'pointermove', onStagePointerMove],
    [stage, 'pointerup', onStagePointerUp],
    [stage, 'pointercancel', onStagePointerUp],
    [stage, 'dblclick', onStageDblClick],
    [stage, 'touchstart', onStageTouchStart, { passive: true }],
    [stage, 'touchend', onStageTouchEnd, { passive: true }],
    [stage, 'mousedown', onStageMouseDown],
  ];
  return /** @type {[EventTarget, string, EventListener, AddEventListenerOptions?][]} */ (all.filter(([target]) => target));
}

const preventDefault = (e) => e.preventDefault();

/** Adds the app-wide input: the viewer's under-bar and pill-bar buttons and every input listener. */
/** @param {[string, () => void][]} dialogs the modal dialogs, top first, with what closes each */
export function wireZoomAndInput(dialogs) {
  blockingDialogs = dialogs;
  click('btnOverlay', () => toggleOverlay());
  click('btnAf', () => toggleAf());
  click('btnFit', () => toggleFit());
  click('btnRotR', () => rotateCurrent(1));
  click('btnPRotR', () => rotateCurrent(1));
  click('btnRotL', () => rotateCurrent(-1));
  click('btnPRotL', () => rotateCurrent(-1));
  click('btnFocusZoom', () => zoomToFocus());
  for (const [target, type, fn, options] of inputListeners()) target.addEventListener(type, fn, options);
}
