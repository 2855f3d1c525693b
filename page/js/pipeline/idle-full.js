// Full-resolution decoding of the shown photo while the page is idle.

import { current } from '../library/view-list.js';
import { fullReady, keepFullDecode, urlFor } from './caches.js';
import { hasDisp } from './raw-preview.js';
import { headroom } from './tiers.js';

let idleFullId = null;
const IDLE_FULL_TIMEOUT_MS = 2500;
// How long a photo stays on screen before it is decoded whole: then in an idle
// slot where the browser has idle callbacks, else at once. A photo paged past
// is never decoded whole, though the browser idles between key presses.
const IDLE_FULL_STAY_MS = 700;

export function cancelIdleFull() {
  if (!idleFullId) return;
  if (idleFullId.idle !== undefined) cancelIdleCallback(idleFullId.idle);
  else clearTimeout(idleFullId.timer);
  idleFullId = null;
}

export function scheduleIdleFull(item) {
  cancelIdleFull();
  if (!headroom || !item || !hasDisp(item)) return;
  const run = () => {
    idleFullId = null;
    idleFullDecode(item);
  };
  idleFullId = { timer: setTimeout(() => {
    if (typeof requestIdleCallback === 'function') idleFullId = { idle: requestIdleCallback(run, { timeout: IDLE_FULL_TIMEOUT_MS }) };
    else run();
  }, IDLE_FULL_STAY_MS) };
}

async function idleFullDecode(item) {
  if (current() !== item || fullReady.has(item.key)) return;
  const url = await urlFor(item);
  if (!url || current() !== item || fullReady.has(item.key)) return;
  keepFullDecode(item.key, url);
}
