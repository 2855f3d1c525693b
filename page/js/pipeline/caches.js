// The image caches: the photo files' object URLs, the sized copies and the
// decodes kept warm. Every decoded image and photo object URL lives here and is
// revoked by the rules of trimCaches and when a new source is loaded.

import { follow } from '../core/changes.js';
import { fileBlob } from '../host/host-file.js';
import { current } from '../library/view-list.js';
import { canRenderSized, fitTargetW, hasObjectUrls, renderSized } from './decode.js';
import { dispFile, hasDisp } from './raw-preview.js';
import { fullCap, sizedCap } from './tiers.js';

/** @typedef {{url: string, w: number, h: number, t: number}} SizedImage */

/** @type {Map<string, string>} */ export let urlCache = new Map();
/** @type {Map<string, SizedImage>} */ export let sizedCache = new Map();
/** @type {Map<string, {w: number, p: Promise<string|null>}>} */ let sizedPending = new Map();
/** @type {{key: string}|null} */ let shownSlot = null; // the decode in flight for the photo on screen
/**
 * The newest current photo's decode, waiting for shownSlot.
 * @type {{item: object, record: object, run: () => Promise<string|null>, resolve: (url: string|null) => void, reject: (e: any) => void}|null}
 */
let waitingShown = null;
/** @type {Map<string, HTMLImageElement>} */ let decodedCache = new Map();
/** @type {Map<string, {img: HTMLImageElement, t: number}>} */ export let fullReady = new Map();
let lruClock = 0;
// Raised by every folder load: work started for an earlier folder stores nothing.
let cacheEpoch = 0;

export const SIZED_REUSE = 0.98; // a cached copy this close to the asked width is reused
const REPLACED_REVOKE_MS = 1500; // a replaced copy may still be on screen
const DECODED_MAX = 64;
const SHOWN_SLOT_PATIENCE_MS = 1000; // the newest photo's decode waits at most this long for the one before

export const nextStamp = () => { lruClock += 1; return lruClock; };
const revokeUrl = (url) => { if (url && hasObjectUrls()) URL.revokeObjectURL(url); };
// A dropped element lets go of its decoded picture now, not when it is collected.
const releaseImage = (img) => { if (img) img.removeAttribute('src'); };
const dropDecoded = (key) => { releaseImage(decodedCache.get(key)); decodedCache.delete(key); };
const dropFull = (key) => { releaseImage(fullReady.get(key)?.img); fullReady.delete(key); };

/** Object URL of the display source itself (full resolution), made once per photo. */
export async function urlFor(item) {
  if (urlCache.has(item.key)) return urlCache.get(item.key);
  const src = dispFile(item);
  if (!src || !hasObjectUrls()) return null;
  const epoch = cacheEpoch;
  let blob;
  try {
    blob = await fileBlob(src);
  } catch (_) {
    return null;
  }
  if (epoch !== cacheEpoch) return null;
  // Another call may have finished first while the bytes were read.
  if (urlCache.has(item.key)) return urlCache.get(item.key);
  const url = URL.createObjectURL(blob);
  urlCache.set(item.key, url);
  return url;
}

/** Revokes every photo object URL of the caches. */
function revokeCachedUrls() {
  for (const url of urlCache.values()) revokeUrl(url);
  for (const sc of sizedCache.values()) revokeUrl(sc.url);
}

/** Revokes and empties every cache for a new source. */
export function resetCaches() {
  revokeCachedUrls();
  for (const key of [...decodedCache.keys()]) dropDecoded(key);
  for (const key of [...fullReady.keys()]) dropFull(key);
  cacheEpoch += 1;
  if (waitingShown) waitingShown.resolve(null);
  waitingShown = null;
  shownSlot = null;
  urlCache = new Map();
  sizedCache = new Map();
  sizedPending = new Map();
  decodedCache = new Map();
  fullReady = new Map();
}

/** Drops a photo taken off the list from every cache, revoking its object URLs. */
// Lower caps take effect at once.
follow('cacheCaps', () => trimCaches());

// Photos left the records: their decoded images and object URLs go.
follow('removed', (/** @type {Set<string>} */ keys) => {
  for (const key of keys) forgetCached(key);
});

export function forgetCached(key) {
  revokeUrl(urlCache.get(key));
  const sized = sizedCache.get(key);
  if (sized) revokeUrl(sized.url);
  urlCache.delete(key);
  sizedCache.delete(key);
  sizedPending.delete(key);
  dropDecoded(key);
  dropFull(key);
}

/** Object URL of a copy at least about targetW wide, or null; rejects while the host is busy. */
export function decodeSized(item, targetW) {
  const sc = sizedCache.get(item.key);
  if (sc && sc.w >= SIZED_REUSE * targetW) {
    sc.t = nextStamp();
    return Promise.resolve(sc.url);
  }
  const pending = sizedPending.get(item.key);
  if (pending && pending.w >= targetW) return pending.p;
  if (!canRenderSized() || !hasDisp(item)) return Promise.resolve(null);
  const epoch = cacheEpoch;
  const record = { w: targetW, p: null };
  const run = () => renderSized(item, targetW).then((result) => storeSized(item, record, result, epoch), (error) => {
    if (sizedPending.get(item.key) === record) sizedPending.delete(item.key);
    throw error;
  });
  record.p = current() === item ? inShownSlot(item, record, run) : run();
  sizedPending.set(item.key, record);
  return record.p;
}

/**
 * Takes a copy asked for before the photo was listed as its pending copy of width w;
 * when that copy does not come, the photo's own decode follows.
 * @param {any} item @param {number} w
 * @param {Promise<{url: string, w: number, h: number}|null>} copy
 */
export function adoptSized(item, w, copy) {
  const epoch = cacheEpoch;
  const record = { w, p: /** @type {Promise<string|null>} */ (Promise.resolve(null)) };
  record.p = copy.then((result) => {
    if (result || epoch !== cacheEpoch) return storeSized(item, record, result, epoch);
    if (sizedPending.get(item.key) === record) sizedPending.delete(item.key);
    return decodeSized(item, fitTargetW(item));
  });
  sizedPending.set(item.key, record);
}

/**
 * One decode for the photo on screen at a time: while another photo's runs,
 * the newest current photo waits for the slot, and one passed over meanwhile
 * is dropped (null) before it is decoded.
 * @returns {Promise<string|null>}
 */
function inShownSlot(item, record, run) {
  if (!shownSlot || shownSlot.key === item.key) return occupyShownSlot(item.key, run);
  if (waitingShown) dropWaiting(waitingShown);
  return new Promise((resolve, reject) => {
    waitingShown = { item, record, run, resolve, reject };
  });
}

function occupyShownSlot(key, run) {
  const slot = { key };
  shownSlot = slot;
  const decoded = run();
  // A decode that never ends does not hold the newest photo back for good.
  const patience = setTimeout(() => free(), SHOWN_SLOT_PATIENCE_MS);
  const free = () => {
    clearTimeout(patience);
    if (shownSlot !== slot) return;
    shownSlot = null;
    const waiting = waitingShown;
    waitingShown = null;
    // The newest photo asked for the stage; presses may have moved the current photo on quietly since.
    if (waiting) occupyShownSlot(waiting.item.key, waiting.run).then(waiting.resolve, waiting.reject);
  };
  decoded.then(free, free);
  return decoded;
}

/** A photo passed over before its turn: no decode, and a later show asks afresh. */
function dropWaiting(waiting) {
  if (sizedPending.get(waiting.item.key) === waiting.record) sizedPending.delete(waiting.item.key);
  waiting.resolve(null);
}

function storeSized(item, record, result, epoch) {
  if (epoch !== cacheEpoch) {
    if (result) revokeUrl(result.url);
    return null;
  }
  if (sizedPending.get(item.key) === record) sizedPending.delete(item.key);
  if (!result) return null;
  const cached = sizedCache.get(item.key);
  if (cached && cached.w >= result.w) {
    revokeUrl(result.url);
    cached.t = nextStamp();
    return cached.url;
  }
  sizedCache.set(item.key, { url: result.url, w: result.w, h: result.h, t: nextStamp() });
  dropDecoded(item.key);
  trimCaches();
  if (cached) setTimeout(() => revokeUrl(cached.url), REPLACED_REVOKE_MS);
  return result.url;
}

function decodingImage(url) {
  const img = document.createElement('img');
  img.decoding = 'async';
  img.src = url;
  if (typeof img.decode === 'function') img.decode().catch(() => {});
  return img;
}

/** Keeps a full-resolution decode of the photo's file, within the tier's count. */
export function keepFullDecode(key, url) {
  fullReady.set(key, { img: decodingImage(url), t: nextStamp() });
  trimCaches();
}

/** Asks the browser to decode a photo's fit-size copy ahead of its showing. */
export function warmDecoded(key, url) {
  if (!url || decodedCache.has(key)) return;
  decodedCache.set(key, decodingImage(url));
}

/** Photos out of the preload's reach keep their sized copies but not their decoded pictures. */
export function keepWarmOnly(keys) {
  const wanted = new Set(keys);
  for (const key of [...decodedCache.keys()]) if (!wanted.has(key)) dropDecoded(key);
}

const stampOf = (key) => {
  const sc = sizedCache.get(key);
  return sc && sc.t ? sc.t : 0;
};

export function trimCaches() {
  const cur = current();
  const keep = cur ? cur.key : null;
  for (const [key, url] of urlCache) {
    if (key === keep) continue;
    revokeUrl(url);
    urlCache.delete(key);
  }
  let excess = sizedCache.size - sizedCap;
  if (excess > 0) {
    const oldest = [...sizedCache.keys()].filter((k) => k !== keep).sort((a, b) => stampOf(a) - stampOf(b));
    for (const key of oldest.slice(0, excess)) {
      revokeUrl(sizedCache.get(key).url);
      sizedCache.delete(key);
      dropDecoded(key);
    }
  }
  for (const key of [...decodedCache.keys()]) if (!sizedCache.has(key)) dropDecoded(key);
  const decodedCap = Math.min(sizedCap, DECODED_MAX);
  if (decodedCache.size > decodedCap) {
    const oldest = [...decodedCache.keys()].sort((a, b) => stampOf(a) - stampOf(b));
    for (const key of oldest.slice(0, decodedCache.size - decodedCap)) if (key !== keep) dropDecoded(key);
  }
  excess = fullReady.size - fullCap;
  if (excess > 0) {
    const oldest = [...fullReady.entries()].filter(([k]) => k !== keep).sort((a, b) => (a[1].t || 0) - (b[1].t || 0));
    for (const [key] of oldest.slice(0, excess)) dropFull(key);
  }
}
