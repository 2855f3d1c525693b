// Preloading: the neighbours of the current photo are decoded ahead at fit size.

import { curIdx, navDir, viewList } from '../library/view-list.js';
import { decodeSized, keepWarmOnly, trimCaches, warmDecoded } from './caches.js';
import { fitTargetW, keepHostDecodes } from './decode.js';
import { extractRawPreview } from './raw-preview.js';
import { cacheProfile } from './tiers.js';

let preloadGen = 0;
const PRELOAD_DELAY_MS = 50;
const PRELOAD_PARALLEL = 2;

/** Work queued for earlier photos stops at its next step. */
export function cancelPreload() {
  preloadGen += 1;
}

/** Offsets from the current photo, nearest first, the travel direction's side first at each distance. */
function preloadOffsets(profile, dir) {
  const offsets = [];
  for (let d = 1; d <= Math.max(profile.ahead, profile.behind); d += 1) {
    const forward = d <= profile.ahead ? d : null;
    const back = d <= profile.behind ? -d : null;
    for (const o of dir === -1 ? [back, forward] : [forward, back]) if (o !== null) offsets.push(o);
  }
  return offsets;
}

/**
 * Decodes the current photo's neighbours ahead at fit size, after a short wait that a quick run
 * of presses cancels; with 0 at once.
 * @param {number} [delayMs]
 */
export function preloadAround(delayMs = PRELOAD_DELAY_MS) {
  preloadGen += 1;
  const gen = preloadGen;
  const queue = preloadOffsets(cacheProfile(), navDir)
    .map((o) => viewList[curIdx + o])
    .filter((it) => it && (it.jpg || it.raws.length));
  // The host's decodes for photos out of this reach are no longer wanted.
  const current = viewList[curIdx];
  const reach = [...(current ? [current.key] : []), ...queue.map((it) => it.key)];
  keepHostDecodes(reach);
  keepWarmOnly(reach);
  trimCaches();
  if (!queue.length) return;
  setTimeout(() => {
    if (gen === preloadGen) runPreloadQueue(queue, gen);
  }, delayMs);
}

async function preloadOne(item, gen) {
  if (!item.jpg) {
    const preview = await extractRawPreview(item);
    if (!preview || gen !== preloadGen) return;
  }
  const url = await decodeSized(item, fitTargetW(item));
  if (url && gen === preloadGen) warmDecoded(item.key, url);
}

/** Works through the queue with PRELOAD_PARALLEL photos at once; a newer generation drops the rest. */
function runPreloadQueue(queue, gen) {
  let next = 0;
  let active = 0;
  const startMore = () => {
    while (active < PRELOAD_PARALLEL && next < queue.length) {
      const item = queue[next];
      next += 1;
      active += 1;
      preloadOne(item, gen).catch(() => {}).then(() => {
        active -= 1;
        if (gen !== preloadGen) return;
        if (next < queue.length) startMore();
        else if (active === 0) trimCaches();
      });
    }
  };
  startMore();
}
