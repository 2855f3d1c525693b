// Navigation presses faster than photos can be shown (a held arrow): every
// press moves the current photo, but the photos passed over are not shown,
// decoded or preloaded. The photo the presses lead to shows once they pause,
// or at once when another key is about to act on it.

import { announce, follow } from '../core/changes.js';
import { go, stepBy } from '../library/view-list.js';
import { cancelPreload } from '../pipeline/preload.js';

const PASSING_GAP_MS = 90; // a press this soon after the last one passes the photo it leaves
const FOLLOW_MS = 250; // while passing, the newest photo still shows this often

let lastPressAt = Number.NEGATIVE_INFINITY;
let shownPressAt = Number.NEGATIVE_INFINITY;
/** @type {ReturnType<typeof setTimeout>|null} */ let landingTimer = null;

// Whoever shows the current photo (this module's landing too) ends the wait for it.
follow('current', () => {
  if (landingTimer === null) return;
  clearTimeout(landingTimer);
  landingTimer = null;
});

/** Shows the photo the presses have led to, if it still waits. */
export function landPresses() {
  if (landingTimer !== null) announce('current');
}

/**
 * One navigation press of d photos, at the time the system gave the key (a
 * press queued while the page was busy keeps its own time). A press soon
 * after the last moves the current photo quietly; the photo shows when the
 * presses pause, and at least every FOLLOW_MS of presses while they go on.
 * Without a time every press shows its photo.
 * @param {number} d
 * @param {number} [pressedAt] the key event's time stamp
 */
export function navigatePress(d, pressedAt) {
  const stamp = typeof pressedAt === 'number' && Number.isFinite(pressedAt) ? pressedAt : null;
  const passing = stamp !== null && stamp - lastPressAt >= 0 && stamp - lastPressAt < PASSING_GAP_MS;
  if (stamp !== null) lastPressAt = stamp;
  if (!passing || stamp - shownPressAt >= FOLLOW_MS) {
    if (stamp !== null) shownPressAt = stamp;
    go(d);
    return;
  }
  if (!stepBy(d)) return;
  // The preload around the photo left would decode photos the presses pass.
  cancelPreload();
  if (landingTimer !== null) clearTimeout(landingTimer);
  landingTimer = setTimeout(() => {
    landingTimer = null;
    announce('current');
  }, PASSING_GAP_MS);
}
