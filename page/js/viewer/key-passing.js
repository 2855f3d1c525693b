// Presses of one arrow faster than photos can be shown (a held arrow): every
// press moves the current photo, but the photos passed over are not shown,
// decoded or preloaded. The photo the presses lead to shows once they pause,
// or at once when another key is about to act on it.

import { announce, follow } from '../core/changes.js';
import { go, stepBy, stepsOwed } from '../library/view-list.js';
import { cancelPreload, preloadAround } from '../pipeline/preload.js';

const PASSING_GAP_MS = 90; // presses of one key this close together pass photos over
const PASSING_AFTER = 2; // from the third close press on: a quick double tap still shows both photos
const FOLLOW_MS = 250; // while passing, the newest photo still shows this often

let lastPressAt = Number.NEGATIVE_INFINITY;
let lastKey = '';
let closePresses = 0; // presses of lastKey in a row, each close to the one before
let shownPressAt = Number.NEGATIVE_INFINITY;
/** @type {ReturnType<typeof setTimeout>|null} */ let landingTimer = null;
let landingShows = false; // the landing shows the photo reached; else it preloads around the one shown on the way

// Whoever shows the current photo (this module's landing too) ends the wait for it.
follow('current', () => {
  if (landingTimer === null) return;
  clearTimeout(landingTimer);
  landingTimer = null;
});

/** Whether passing presses still go on: the photo they lead to is still to show, or to preload around. */
export function landingPending() {
  return landingTimer !== null;
}

/** Another key: the run of presses ends, and the photo they led to shows if it still waits. */
export function landPresses() {
  lastKey = '';
  closePresses = 0;
  if (landingTimer !== null) land();
}

/** Waits for the presses to pause; show: whether a photo was passed to since the last one shown. */
function awaitLanding(show) {
  if (landingTimer !== null) clearTimeout(landingTimer);
  landingShows = show;
  landingTimer = setTimeout(land, PASSING_GAP_MS);
}

/**
 * The presses paused: the photo they lead to shows (while they lead past the
 * photos read so far, the merge of those shows it), or the photo shown on the
 * way gets the preload it went without.
 */
function land() {
  if (landingTimer !== null) clearTimeout(landingTimer);
  landingTimer = null;
  if (!landingShows) preloadAround();
  else if (!stepsOwed()) announce('current');
}

/**
 * One press of an arrow key moving d photos, at the time the system gave the
 * key (a press queued while the page was busy keeps its own time). Within a
 * run of close presses of the same key a press moves the current photo
 * quietly; the photo shows when the presses pause, and at least every
 * FOLLOW_MS of presses while they go on. Without a time every press shows its photo.
 * @param {number} d
 * @param {string} key the key value
 * @param {number} [pressedAt] the key event's time stamp
 */
export function navigatePress(d, key, pressedAt) {
  const stamp = typeof pressedAt === 'number' && Number.isFinite(pressedAt) ? pressedAt : null;
  const close = stamp !== null && key === lastKey && stamp - lastPressAt >= 0 && stamp - lastPressAt < PASSING_GAP_MS;
  closePresses = close ? closePresses + 1 : 0;
  lastKey = key;
  if (stamp !== null) lastPressAt = stamp;
  const passing = closePresses >= PASSING_AFTER;
  if (!passing) {
    if (stamp !== null) shownPressAt = stamp;
    go(d);
    return;
  }
  if (stamp - shownPressAt >= FOLLOW_MS) {
    shownPressAt = stamp;
    go(d);
    // Its preload would decode photos the next presses pass: it waits for their pause.
    awaitLanding(stepsOwed());
    return;
  }
  if (!stepBy(d)) return;
  // The preload around the photo left would decode photos the presses pass.
  cancelPreload();
  awaitLanding(true);
}
