// Thumbnails: a JPEG 192 px wide of each photo for the filmstrip, made once
// per photo and kept until a new source replaces the folder or the photo is
// removed. The host makes about one at once per processor and keeps a worker
// free for the shown photo; the page's own decoder makes 3 at once.

import { follow } from '../core/changes.js';
import { isHostBusy } from '../host/bridge.js';
import { fileBlob } from '../host/host-file.js';
import { bitmapJpeg, hasObjectUrls, hostImages, renderOnHost } from './decode.js';
import { withoutExif } from './preview-decode.js';
import { dispFile } from './raw-preview.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */

const THUMB_WIDTH = 192;
const THUMB_QUALITY = 0.82;
const PAGE_THUMB_RENDERS = 3;

/**
 * How many thumbnails are made at once: by the host, one per processor the
 * engine reports but one, at least 3; by the page's own decoder, 3.
 */
function thumbRendersAtOnce() {
  const processors = typeof navigator === 'undefined' ? undefined : navigator.hardwareConcurrency;
  if (!hostImages() || !Number.isInteger(processors)) return PAGE_THUMB_RENDERS;
  return Math.max(PAGE_THUMB_RENDERS, processors - 1);
}

/** @type {Map<string, string>} photo key → object URL of its thumbnail, or of its display source */
export let thumbCache = new Map();
/** @type {Map<string, {p: Promise<string|null>}>} thumbnails being made, by photo key */
let thumbPending = new Map();
/** @type {Array<() => Promise<void>>} */ let waitingRenders = [];
let rendersRunning = 0;
// Raised by every new source: work started for an earlier folder stores nothing.
let thumbEpoch = 0;

const canDecodeThumbs = () => hasObjectUrls() && (hostImages() !== null || typeof createImageBitmap === 'function');

/**
 * Runs a thumbnail job when one of the few render slots is free, in the
 * order asked.
 * @param {() => Promise<void>} job
 */
export function queueThumbRender(job) {
  waitingRenders.push(job);
  runWaitingRenders();
}

function runWaitingRenders() {
  while (rendersRunning < thumbRendersAtOnce() && waitingRenders.length) {
    const job = waitingRenders.shift();
    rendersRunning += 1;
    job().catch(() => {}).finally(() => {
      rendersRunning -= 1;
      runWaitingRenders();
    });
  }
}

/**
 * Shows the photo's thumbnail in img, making it from src when it is not made
 * yet; a source that fails to decode gives way to fallbackSrc (a damaged small
 * embedded JPEG to the preview), and then to the photo's display source
 * itself. Rejects with the host's "busy" error while the host stays busy.
 * @param {HTMLImageElement} img
 * @param {PhotoItem} item
 * @param {Blob|import('../host/host-file.js').HostFile} src
 * @param {Blob|null} fallbackSrc
 */
export async function renderThumb(img, item, src, fallbackSrc) {
  const url = thumbCache.get(item.key) || await pendingThumbnail(item, src, fallbackSrc);
  if (url) showThumb(img, url);
}

/**
 * Shows url in img once it has decoded, so a tile never stands empty at
 * another size while its thumbnail loads (the tiles beside it would move).
 */
export function showThumb(img, url) {
  const probe = document.createElement('img');
  probe.src = url;
  const show = () => {
    img.src = url;
  };
  if (typeof probe.decode === 'function') probe.decode().then(show, show);
  else show();
}

/** One making per photo: a second tile of the same photo waits for the first. */
function pendingThumbnail(item, src, fallbackSrc) {
  const known = thumbPending.get(item.key);
  if (known) return known.p;
  const record = { p: null };
  const live = () => thumbPending.get(item.key) === record;
  const settle = () => {
    if (live()) thumbPending.delete(item.key);
  };
  record.p = makeThumbnail(item, src, fallbackSrc, live);
  record.p.then(settle, settle);
  thumbPending.set(item.key, record);
  return record.p;
}

async function makeThumbnail(item, src, fallbackSrc, live) {
  if (!canDecodeThumbs()) return thumbUrlFor(item);
  // An embedded JPEG is upright already: a tag inside it would turn it twice.
  let blob = await thumbnailJpeg(src, src !== item.jpg);
  if (!blob && fallbackSrc && fallbackSrc !== src) blob = await thumbnailJpeg(fallbackSrc, true);
  if (!live()) return null;
  if (!blob) return thumbUrlFor(item);
  return storeThumb(item.key, blob);
}

/**
 * The source decoded 192 px wide and encoded as a JPEG of quality 0.82; null
 * when it does not decode. Rejects with the host's "busy" error.
 * @param {boolean} asStored whether an orientation tag inside the source is ignored
 * @returns {Promise<Blob|null>}
 */
async function thumbnailJpeg(src, asStored) {
  const images = hostImages();
  if (images) {
    // Off the lane of the photo on screen: a slow file's thumbnail never takes the worker it needs.
    const options = { width: THUMB_WIDTH, quality: THUMB_QUALITY, shown: false, ...(asStored ? { orientation: 1 } : {}) };
    let out;
    try {
      out = await renderOnHost(images, src, options);
    } catch (error) {
      if (isHostBusy(error)) throw error;
      return null;
    }
    return out && out.jpeg && out.jpeg.length ? new Blob([out.jpeg], { type: 'image/jpeg' }) : null;
  }
  let bitmap;
  try {
    const blob = await fileBlob(src);
    bitmap = await createImageBitmap(asStored ? await withoutExif(blob) : blob, {
      resizeWidth: THUMB_WIDTH, resizeQuality: 'medium', imageOrientation: asStored ? 'none' : 'from-image',
    });
  } catch (_) {
    return null;
  }
  return bitmapJpeg(bitmap, THUMB_QUALITY);
}

function storeThumb(key, blob) {
  const known = thumbCache.get(key);
  if (known) return known;
  const url = URL.createObjectURL(blob);
  thumbCache.set(key, url);
  return url;
}

/**
 * The object URL of the photo's display source (the whole photo), kept as
 * its thumbnail; null without a display source.
 * @param {PhotoItem} item
 * @returns {Promise<string|null>}
 */
export async function thumbUrlFor(item) {
  const known = thumbCache.get(item.key);
  if (known) return known;
  const src = dispFile(item);
  if (!src || !hasObjectUrls()) return null;
  const epoch = thumbEpoch;
  let blob;
  try {
    blob = await fileBlob(src);
  } catch (_) {
    return null;
  }
  return epoch === thumbEpoch ? storeThumb(item.key, blob) : null;
}

/** Revokes and drops one photo's thumbnail (the photo is gone). */
// Photos left the records: their thumbnails go.
follow('removed', (/** @type {Set<string>} */ keys) => {
  for (const key of keys) forgetThumb(key);
});

export function forgetThumb(key) {
  const url = thumbCache.get(key);
  if (url) URL.revokeObjectURL(url);
  thumbCache.delete(key);
  thumbPending.delete(key);
}

/** Revokes every thumbnail and drops the waiting work, for a new source. */
export function resetThumbnails() {
  if (hasObjectUrls()) for (const url of thumbCache.values()) URL.revokeObjectURL(url);
  thumbCache = new Map();
  thumbPending = new Map();
  waitingRenders = [];
  thumbEpoch += 1;
}
