// Background metadata scan: reads dates and positions from the current photo outward.

import { updateLoadIndicator } from './background.js';
import { items } from './records.js';

/** @typedef {import('./background.js').LoadProgress} LoadProgress */

/** @type {LoadProgress} */ export let scanProgress = { done: 0, total: 0, active: false };
export let scanToken = 0;
let burstScanning = false;

// Until it reads anything, a scan ends as soon as it starts, so the indicator clears.
export function scanGps(token) {
  return Promise.resolve().then(() => {
    if (token !== scanToken) return;
    scanProgress.active = false;
    burstScanning = false;
    updateLoadIndicator();
  });
}

/** A new scan starts over the new photos; the previous one ends at its next step. */
export function resetScan() {
  scanToken += 1;
  burstScanning = true;
  scanProgress = { done: 0, total: items.length, active: true };
}

/** Scans again once a staged load has read every file. */
export function restartScan() {
  burstScanning = true;
  scanToken += 1;
  scanGps(scanToken);
}
