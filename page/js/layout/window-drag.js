// The hand-made window drag of view mode: a press on the photo or the top strip
// moves the frameless window once the pointer has gone more than 4 px.

import { $, stage } from '../core/dom.js';
import { HOST_API, desktopMode } from '../host/bridge.js';
import { zoomS } from '../viewer/zoom.js';
import { isFitZoom } from '../viewer/zoom-math.js';
import { desktopWindow, windowCall } from './host-window.js';
import { appMode } from './app-mode.js';

const DRAG_START_SQ = 16; // squared distance that still counts as a click

/**
 * The drag in progress or armed: press position on the screen, the window's
 * logical position at the press (known once ready), moving once active.
 * @typedef {{sx: number, sy: number, wx: number, wy: number, ready: boolean, active: boolean}} WinDrag
 * @type {WinDrag|null}
 */
export let winDrag = null;

const insideButton = (target) => Boolean(target && typeof target.closest === 'function' && target.closest('button'));
const insidePillBar = (target) => Boolean(target && typeof target.closest === 'function' && target.closest('#viewPillBar'));

/** A position in logical pixels as the window service takes it. */
function logicalPosition(x, y) {
  const dpi = HOST_API && HOST_API.dpi;
  if (dpi && typeof dpi.LogicalPosition === 'function') return new dpi.LogicalPosition(x, y);
  return { type: 'Logical', x, y };
}

/** Physical pixels per logical pixel; anything but a positive number counts as 1. */
const scaleOf = (answer) => (typeof answer === 'number' && answer > 0 ? answer : 1);

export function endWinDrag() {
  winDrag = null;
}

/**
 * Keeps the pointer's events on the pressed element, so a release outside the
 * window still ends the drag; losing the capture ends it too.
 */
function holdPointer(e, drag) {
  const el = e.currentTarget || e.target;
  if (!el || typeof el.setPointerCapture !== 'function' || e.pointerId === undefined) return;
  try {
    el.setPointerCapture(e.pointerId);
    el.addEventListener('lostpointercapture', () => { if (winDrag === drag) winDrag = null; }, { once: true });
  } catch (_) { /* without capture the document release still ends the drag */ }
}

/** Arms a window drag for a primary press outside a button, in view mode, when the window can be placed. */
export function armWinDrag(e) {
  if (!desktopMode || appMode !== 'view') return;
  if (e.button !== undefined && e.button !== 0) return;
  if (insideButton(e.target)) return;
  const win = desktopWindow();
  if (!win || typeof win.outerPosition !== 'function' || typeof win.setPosition !== 'function') return;
  /** @type {WinDrag} */
  const drag = { sx: e.screenX, sy: e.screenY, wx: 0, wy: 0, ready: false, active: false };
  winDrag = drag;
  holdPointer(e, drag);
  const drop = () => { if (winDrag === drag) winDrag = null; };
  let answers;
  try {
    answers = Promise.all([win.outerPosition(), typeof win.scaleFactor === 'function' ? win.scaleFactor() : 1]);
  } catch (_) {
    drop();
    return;
  }
  answers.then(([position, scale]) => {
    if (winDrag !== drag) return;
    const x = position ? Number(position.x) : NaN;
    const y = position ? Number(position.y) : NaN;
    if (!Number.isFinite(x) || !Number.isFinite(y)) {
      drop();
      return;
    }
    const s = scaleOf(scale);
    drag.wx = x / s;
    drag.wy = y / s;
    drag.ready = true;
  }, drop);
}

/** Document pointer move: the window goes to its press position plus the total movement. */
export function onWinDragMove(e) {
  const drag = winDrag;
  if (!drag) return;
  // The release may never reach the page (outside the window): a move without the button ends the drag.
  if (typeof e.buttons === 'number' && (e.buttons & 1) === 0) {
    winDrag = null;
    return;
  }
  if (!drag.ready) return;
  const dx = e.screenX - drag.sx;
  const dy = e.screenY - drag.sy;
  if (!drag.active) {
    if (dx * dx + dy * dy <= DRAG_START_SQ) return;
    drag.active = true;
  }
  windowCall('setPosition', logicalPosition(drag.wx + dx, drag.wy + dy));
}

/** A press on the photo at fit, outside the pill bar. */
function onStagePress(e) {
  if (!isFitZoom(zoomS) || insidePillBar(e.target)) return;
  armWinDrag(e);
}

/** A press on the view-mode top bar itself, not on one of its children. */
function onTopBarPress(e) {
  if (e.target === e.currentTarget) armWinDrag(e);
}

/** @returns {[EventTarget|null, string, EventListener][]} */
export function windowDragListeners() {
  return [
    [document, 'pointermove', onWinDragMove],
    [document, 'pointerup', endWinDrag],
    [document, 'pointercancel', endWinDrag],
    [stage, 'pointerdown', onStagePress],
    [$('viewTopBar'), 'pointerdown', onTopBarPress],
    [$('viewTopEdge'), 'pointerdown', armWinDrag],
  ];
}
