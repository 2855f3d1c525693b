// The display source of a photo: its JPEG, else the RAW file's embedded
// preview, found in the RAW bytes and turned upright once when extracted.

import { isHostBusy } from '../host/bridge.js';
import { raiseFullDimsToPreview } from '../metadata/display-lines.js';
import { parseExif, rawCachePrefix } from '../metadata/read.js';
import { MAX_DECODE_TRIES, previewCandidates } from './preview-candidates.js';
import { canDecodePreviews, decodedSize, rotateJpegBlob, swapsAxes } from './preview-decode.js';

const MIN_PREVIEW_SIDE = 64;

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */
/** @typedef {{blob: Blob, size: {w: number, h: number}|null, thumb: Blob|null}} FoundPreview */

/** The photo's JPEG, else its extracted RAW preview, else null. */
export function dispFile(item) {
  if (!item) return null;
  if (item.jpg) return item.jpg;
  return item.prevBlob || null;
}

export function hasDisp(item) {
  return dispFile(item) !== null;
}

/**
 * The photo's RAW preview, extracted once: later callers get the same
 * promise, then its result. Resolves null when the file has no usable
 * preview (final for the record), and also, without a verdict, when the
 * host stayed too busy to decode (a later call tries again). Never rejects.
 * @param {PhotoItem} item
 * @returns {Promise<Blob|null>}
 */
export function extractRawPreview(item) {
  if (item.prevBlob !== undefined) return Promise.resolve(item.prevBlob);
  if (item._prevPromise) return item._prevPromise;
  const pending = extract(item);
  item._prevPromise = pending;
  pending.then(() => {
    if (item._prevPromise === pending) delete item._prevPromise;
  });
  return pending;
}

/** @param {PhotoItem} item */
async function extract(item) {
  const raw = item.raws[0];
  if (!raw) return failed(item);
  try {
    const found = await findPreview(raw.file);
    return found ? await adopt(item, raw.file, found) : failed(item);
  } catch (error) {
    return isHostBusy(error) ? null : failed(item);
  }
}

function failed(item) {
  item.prevBlob = null;
  item.prevFailed = true;
  return null;
}

/**
 * Tries the file's embedded JPEGs largest first: the first that decodes at
 * least 64 × 64 (without a decoder, the largest unchecked).
 * @returns {Promise<FoundPreview|null>}
 */
async function findPreview(file) {
  const bySize = await previewCandidates(file);
  const found = (blob, size) => ({ blob, size, thumb: thumbnailSegment(bySize, blob) });
  if (!bySize.length) return null;
  if (!canDecodePreviews()) return found(bySize[0], null);
  for (const blob of bySize.slice(0, MAX_DECODE_TRIES)) {
    const size = await decodedSize(blob);
    if (size && size.w >= MIN_PREVIEW_SIDE && size.h >= MIN_PREVIEW_SIDE) return found(blob, size);
  }
  return null;
}

/**
 * The smallest JPEG other than the preview; none when the file has one.
 * @param {Blob[]} bySize largest first
 * @param {Blob} preview
 */
function thumbnailSegment(bySize, preview) {
  for (let k = bySize.length - 1; k >= 0; k -= 1) if (bySize[k] !== preview) return bySize[k];
  return null;
}

/**
 * Stores the preview, turned by the RAW body's orientation (read through the
 * shared metadata cache) and with its displayed size; the thumbnail source
 * is turned with it.
 * @param {PhotoItem} item
 * @param {FoundPreview} found
 */
async function adopt(item, file, found) {
  const { blob, size } = found;
  let preview = blob;
  let thumbnail = found.thumb;
  if (size) {
    const orientation = (await parseExif(file, rawCachePrefix(file) + item.key)).orientation || 1;
    const turned = await rotateJpegBlob(blob, orientation);
    if (turned !== blob) {
      preview = turned;
      if (thumbnail) thumbnail = await rotateJpegBlob(thumbnail, orientation);
    }
    const swap = turned !== blob && swapsAxes(orientation);
    item.prevW = swap ? size.h : size.w;
    item.prevH = swap ? size.w : size.h;
    raiseFullDimsToPreview(item);
  }
  item.prevBlob = preview;
  if (item.prevThumbBlob === undefined) item.prevThumbBlob = thumbnail;
  return preview;
}
