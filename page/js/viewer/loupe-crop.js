// The loupe's crop: only the rectangle it shows, decoded by the host in the
// desktop build and by the page's bitmap decoder in the browser build, with
// the full display file in an image element as the fallback.

import { fileBlob } from '../host/host-file.js';
import { urlFor } from '../pipeline/caches.js';
import { hasObjectUrls, hostImages, renderOnHost } from '../pipeline/decode.js';
import { dispFile } from '../pipeline/raw-preview.js';
import { loupeRegionRect } from './loupe-geometry.js';

// The crop is for judging detail: re-encoded at the host's best quality.
const HOST_CROP_QUALITY = 1;

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */
/** @typedef {import('./loupe-geometry.js').LoupeCrop} LoupeCrop */
/** @typedef {import('./loupe-geometry.js').LoupeRect} LoupeRect */
/** @typedef {import('./loupe-geometry.js').LoupeView} LoupeView */
/** @typedef {{canvas: HTMLCanvasElement, scale: number}} CropPixels */

/** A w × h canvas with its 2-D context, or null without one. */
function canvasOf(w, h) {
  const canvas = /** @type {HTMLCanvasElement} */ (document.createElement('canvas'));
  canvas.width = w;
  canvas.height = h;
  const ctx = typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null;
  return ctx ? { canvas, ctx } : null;
}

/**
 * A canvas of sw × sh holding the rectangle of the upright source at 1:1; null without a 2-D context.
 * @param {CanvasImageSource} src
 * @param {LoupeRect} rect
 */
export function loupeCropFromSource(src, rect) {
  const made = canvasOf(rect.sw, rect.sh);
  if (!made) return null;
  made.ctx.drawImage(src, rect.sx, rect.sy, rect.sw, rect.sh, 0, 0, rect.sw, rect.sh);
  return made.canvas;
}

/** An image element loaded from url, or null when it does not load. */
function loadedImage(url) {
  return new Promise((resolve) => {
    const img = /** @type {HTMLImageElement} */ (document.createElement('img'));
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

/**
 * The host decodes the rectangle alone, with the file's own orientation tag (a
 * turned RAW preview is upright and carries none). The answer is drawn from an
 * image element: bitmaps made from blobs leak in the desktop web view.
 * @returns {Promise<CropPixels|null>}
 */
async function cropOnHost(images, src, rect, scale) {
  if (!hasObjectUrls()) return null;
  const out = await renderOnHost(images, src, {
    width: Math.max(1, Math.round(rect.sw * scale)),
    crop: { x: rect.sx, y: rect.sy, width: rect.sw, height: rect.sh },
    quality: HOST_CROP_QUALITY,
  });
  if (!out || !out.jpeg || !out.jpeg.length || !out.width || !out.height) return null;
  const url = URL.createObjectURL(new Blob([out.jpeg], { type: 'image/jpeg' }));
  try {
    const img = await loadedImage(url);
    const made = img ? canvasOf(out.width, out.height) : null;
    if (!made) return null;
    made.ctx.drawImage(img, 0, 0, out.width, out.height);
    return { canvas: made.canvas, scale };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Only the rectangle, at the loupe's scale, the file's orientation ignored. */
async function regionDecode(src, rect, scale) {
  const w = Math.max(1, Math.round(rect.sw * scale));
  const h = Math.max(1, Math.round(rect.sh * scale));
  const bitmap = await createImageBitmap(await fileBlob(src), rect.sx, rect.sy, rect.sw, rect.sh,
    { imageOrientation: 'none', resizeWidth: w, resizeHeight: h, resizeQuality: 'high' });
  try {
    const made = canvasOf(w, h);
    if (!made) return null;
    made.ctx.drawImage(bitmap, 0, 0, w, h);
    return { canvas: made.canvas, scale };
  } finally {
    bitmap.close();
  }
}

/**
 * The whole source turned upright, cut at 1:1 and released at once: browsers
 * disagree on the frame of a region decoded with the orientation applied.
 */
async function uprightDecode(src, rect) {
  const bitmap = await createImageBitmap(await fileBlob(src), { imageOrientation: 'from-image' });
  try {
    const canvas = loupeCropFromSource(bitmap, rect);
    return canvas ? { canvas, scale: 1 } : null;
  } finally {
    bitmap.close();
  }
}

/**
 * A photo stored upright is region-decoded; every other orientation, mirrored
 * ones too, is decoded upright, so the crop matches the stage and the frames.
 */
const storedUpright = (it) => !(it.orientation >= 2 && it.orientation <= 8);

/** @returns {Promise<CropPixels|null>} */
function decodeRect(it, rect, scale) {
  const src = dispFile(it);
  if (!src) return Promise.resolve(null);
  const images = hostImages();
  if (images) return cropOnHost(images, src, rect, scale);
  if (typeof createImageBitmap !== 'function') return Promise.resolve(null);
  return storedUpright(it) ? regionDecode(src, rect, scale) : uprightDecode(src, rect);
}

/** The rectangle cut from the full display file loaded into an image element. */
async function cropFromDisplayFile(it, rect) {
  const url = await urlFor(it);
  const img = url ? await loadedImage(url) : null;
  const canvas = img ? loupeCropFromSource(img, rect) : null;
  return canvas ? { canvas, scale: 1 } : null;
}

/**
 * The crop record for a view of a W × H frame over a photo of FW × FH; the
 * picture comes from the view's zoom (reduced below 100 %). Null when nothing
 * could be decoded.
 * @param {PhotoItem} it
 * @param {LoupeView} view
 * @param {'af'|'center'} mode
 * @returns {Promise<LoupeCrop|null>}
 */
export async function buildLoupeCrop(it, FW, FH, W, H, view, mode) {
  const rect = loupeRegionRect(view, FW, FH, W, H);
  let pixels = null;
  try {
    pixels = await decodeRect(it, rect, Math.min(1, view.zoom));
  } catch (_) {
    pixels = null; // refused, busy or undecodable: the fallback below
  }
  if (!pixels) pixels = await cropFromDisplayFile(it, rect);
  if (!pixels) return null;
  return { key: it.key, W, H, mode, canvas: pixels.canvas, FW, FH, ...rect, scale: pixels.scale };
}

/**
 * A crop cut from the bitmap on the stage, for a photo whose full size is not
 * known: the bitmap's own size counts as the full size.
 * @param {HTMLImageElement} img
 * @returns {LoupeCrop|null}
 */
export function cropOfStageBitmap(it, img, W, H, view, mode) {
  const FW = img.naturalWidth;
  const FH = img.naturalHeight;
  const rect = loupeRegionRect(view, FW, FH, W, H);
  const canvas = loupeCropFromSource(img, rect);
  return canvas ? { key: it.key, W, H, mode, canvas, FW, FH, ...rect, scale: 1 } : null;
}
