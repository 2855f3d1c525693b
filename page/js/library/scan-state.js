// The background scan's state: its progress, the token that drops a superseded
// scan at its next step, and whether burst groups are still being found.

import { items } from './records.js';

/** @typedef {import('./background.js').LoadProgress} LoadProgress */

/** @type {LoadProgress} */ export let scanProgress = { done: 0, total: 0, active: false };
export let scanToken = 0;
export let burstScanning = false;

/** A new scan starts over the new photos; the previous one ends at its next step. */
export function resetScan() {
  scanToken += 1;
  burstScanning = true;
  scanProgress = { done: 0, total: items.length, active: true };
}

/** A scan starts again over the photos loaded; the running one ends at its next step. @returns {number} its token */
export function nextScan() {
  burstScanning = true;
  scanToken += 1;
  return scanToken;
}

/** The scan reads over total photos from the start. @param {number} total */
export function beginScanProgress(total) {
  scanProgress = { done: 0, total, active: true };
}

/** The scan read its last photo; burst groups are final. */
export function endScan() {
  scanProgress.active = false;
  burstScanning = false;
}
