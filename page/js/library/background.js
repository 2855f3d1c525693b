// Background work: yielding to the user, the staged folder load's progress and
// the load indicator, which the render pass writes after progress is announced.

import { announce } from '../core/changes.js';
import { $ } from '../core/dom.js';
import { scanProgress } from './scan-state.js';

/** @type {number|null} */ export let totalOverride = null;

/** A staged load starts: total photos are listed, none is read yet. */
export function startByteLoad(total) {
  byteLoad = { active: true, done: 0, total };
}

export function setByteLoadDone(done) {
  byteLoad.done = done;
}

/** The staged load's photos are shown: the counters use the folder total while files are still read. */
export function resumeByteLoad(folderTotal) {
  totalOverride = folderTotal;
  byteLoad.active = true;
}

/** The staged load has ended (or a new source replaced it). */
export function endByteLoad() {
  totalOverride = null;
  byteLoad.active = false;
  announce('progress');
}

/** @typedef {{active: boolean, done: number, total: number}} LoadProgress */

export const FIRST_LOAD = 8; // photos scanned at once before the first yield
export const BG_CHUNK = 3; // photos per scan chunk after that
const YIELD_BUSY_MS = 200; // background work waits while the user's last action is this recent
const YIELD_POLL_MS = 100;
const YIELD_MAX_WAIT_MS = 3000;
const YIELD_IDLE_TIMEOUT_MS = 250;
const YIELD_NO_IDLE_MS = 20; // where the runtime has no idle callbacks
/** @type {LoadProgress} */ export let byteLoad = { active: false, done: 0, total: 0 };
let lastInteractAt = 0;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The user has just acted (a key, the pointer, the wheel, a button): background work waits a little. */
export function noteInteraction() {
  lastInteractAt = Date.now();
}

/** Whether the user's last action is recent enough that background work waits. */
export function userIsActing() {
  return Date.now() - lastInteractAt < YIELD_BUSY_MS;
}

/**
 * Waits while the user is acting (at most 3 s, or until wanted() is true), then for an idle slot.
 * @param {() => boolean} [wanted] the work is wanted now after all
 */
export async function bgYield(wanted = () => false) {
  const start = Date.now();
  while (userIsActing() && !wanted() && Date.now() - start < YIELD_MAX_WAIT_MS) {
    // Wakes when the user's pause begins, not up to a poll later: work started late in the
    // pause would still run when their next press comes.
    await sleep(Math.max(1, Math.min(YIELD_POLL_MS, lastInteractAt + YIELD_BUSY_MS - Date.now())));
  }
  await new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: YIELD_IDLE_TIMEOUT_MS });
    else setTimeout(resolve, YIELD_NO_IDLE_MS);
  });
}

/** "読み込み中 … 29 / 100 枚（29%）"; '' when neither the folder load nor the scan runs. */
function loadIndicatorText() {
  let p = null;
  if (byteLoad.active && byteLoad.total > 0) p = byteLoad;
  else if (scanProgress.active && scanProgress.total > 0) p = scanProgress;
  if (!p) return '';
  // Multiplied before dividing, so 29 of 100 is 29 % and not 28 %.
  const percent = Math.floor((p.done * 100) / Math.max(1, p.total));
  return `読み込み中 … ${p.done} / ${p.total} 枚（${percent}%）`;
}

/** Writes the load indicator's text into el, hidden while nothing loads. */
export function writeLoadIndicator(/** @type {HTMLElement} */ el) {
  const text = loadIndicatorText();
  el.hidden = !text;
  if (text && el.textContent !== text) el.textContent = text;
}

/** Writes the top bar's load indicator; the render pass calls it once for all progress announced since the last. */
export function updateLoadIndicator() {
  const el = $('loadIndicator');
  if (el) writeLoadIndicator(el);
}
