// Sized copies: the viewer shows a copy decoded at the stage's pixel size (the
// fit size); zooming swaps in larger copies. The host decodes where it offers to,
// the page otherwise.

import { stage } from '../core/dom.js';
import { HOST_API, whenHostIsFree, isHostBusy } from '../host/bridge.js';
import { HostFile, fileBlob } from '../host/host-file.js';
import { rotOf } from '../library/rotations.js';
import { curIdx, viewList } from '../library/view-list.js';
import { dispFile } from './raw-preview.js';

export const JPEG_QUALITY = 0.92;
export const hasObjectUrls = () => typeof URL !== 'undefined' && typeof URL.createObjectURL === 'function';
const FIT_MIN_W = 320;
const HIDDEN_STAGE_W = 1280;
export const devicePixelRatioOr1 = () => (typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1);

/**
 * Bitmap width for showing the photo fitted to the stage. With the photo's
 * proportions known, the copy is the size it is drawn at (the stage's height
 * may be what limits it), so the stage paints it unscaled.
 */
export function fitTargetW(item) {
  const sw = stage ? stage.clientWidth || 0 : 0;
  const sh = stage ? stage.clientHeight || 0 : 0;
  const turned = item && (rotOf(item) === 90 || rotOf(item) === 270);
  const dpr = devicePixelRatioOr1();
  let t;
  if (sw && sh && item && item.fullW && item.fullH) {
    // a turned photo's box is limited by the stage's height across and its width down
    const [boxW, boxH] = turned ? [sh, sw] : [sw, sh];
    t = Math.min(Math.ceil(boxW * dpr), Math.floor(boxH * dpr * item.fullW / item.fullH));
  } else {
    t = Math.ceil(((turned ? Math.max(sw, sh) : sw) || HIDDEN_STAGE_W) * dpr);
  }
  if (item && item.fullW) t = Math.min(t, item.fullW);
  return Math.max(FIT_MIN_W, t);
}

/** The host's image service in the desktop build; null in the browser build. */
export function hostImages() {
  const image = typeof HOST_API !== 'undefined' && HOST_API ? HOST_API.image : null;
  return image && typeof image.render === 'function' && typeof image.renderBytes === 'function' ? image : null;
}

/** Whether sized copies can be made: by the host, else by the page's own decoder. */
export function canRenderSized() {
  return hasObjectUrls() && (hostImages() !== null || typeof createImageBitmap === 'function');
}

/**
 * Decodes the display source at targetW wide (orientation applied) and
 * re-encodes it as a JPEG object URL; null when this cannot be done. The one
 * place that turns a photo into a sized bitmap: the host decodes where it
 * offers to, the page otherwise.
 * @returns {Promise<{url: string, w: number, h: number}|null>}
 */
export function renderSized(item, targetW) {
  const images = hostImages();
  return images ? renderSizedOnHost(images, item, targetW) : renderSizedInPage(item, targetW);
}

/**
 * The host's render of a display source: a whole file of an opened folder goes
 * by path, anything else as bytes. Rejects with the host's "busy" error when
 * the host stays busy, and with its error when it refuses or cannot decode.
 * @param {NonNullable<HostApi['image']>} images
 * @param {Blob|HostFile} src
 * @param {HostRenderOptions} options
 * @returns {Promise<HostImage>}
 */
export async function renderOnHost(images, src, options) {
  const wholeFile = src instanceof HostFile && src.start === 0 && src.end === src.fileSize;
  const bytes = wholeFile ? null : await (await fileBlob(src)).arrayBuffer();
  return whenHostIsFree(() => (wholeFile ? images.render(src.path, options) : images.renderBytes(bytes, options)));
}

/**
 * Tells the host which photos are still wanted (by key): its sized renders
 * for any other photo stop. Failures are ignored.
 * @param {string[]} keys
 */
export function keepHostDecodes(keys) {
  const images = hostImages();
  if (images && typeof images.keep === 'function') images.keep(keys).catch(() => {});
}

/**
 * A busy host rejects with its "busy" error (the photo stays as it is, and the
 * next show asks again); any other failure, a stopped render too, is a failed
 * decode (null).
 */
async function renderSizedOnHost(images, item, targetW) {
  const src = dispFile(item);
  if (!src || !hasObjectUrls()) return null;
  const shown = viewList[curIdx] === item;
  let out;
  try {
    out = await renderOnHost(images, src, { width: targetW, quality: JPEG_QUALITY, ticket: item.key, shown });
  } catch (error) {
    if (isHostBusy(error)) throw error;
    return null; // refused or undecodable: a failed decode
  }
  if (!out || !out.jpeg || !out.jpeg.length || !out.width || !out.height) return null;
  // The host never enlarges: a copy narrower than asked is the whole picture,
  // so its size caps later requests instead of asking for the same copy again.
  if (out.width < targetW && !item.fullW) {
    item.fullW = out.width;
    item.fullH = out.height;
  }
  return { url: URL.createObjectURL(new Blob([out.jpeg], { type: 'image/jpeg' })), w: out.width, h: out.height };
}

async function renderSizedInPage(item, targetW) {
  const src = dispFile(item);
  if (!src || typeof createImageBitmap !== 'function' || !hasObjectUrls()) return null;
  let bitmap;
  try {
    bitmap = await createImageBitmap(await fileBlob(src),
      { resizeWidth: targetW, resizeQuality: 'high', imageOrientation: 'from-image' });
  } catch (_) {
    return null;
  }
  const w = bitmap.width;
  const h = bitmap.height;
  const blob = await bitmapJpeg(bitmap, JPEG_QUALITY);
  if (!blob) return null;
  return { url: URL.createObjectURL(blob), w, h };
}

/**
 * The bitmap drawn on a canvas of its size and encoded as a JPEG of the
 * quality, or null without a 2D context or an encoder; the bitmap is released.
 * @param {ImageBitmap} bitmap
 * @param {number} quality
 * @returns {Promise<Blob|null>}
 */
export async function bitmapJpeg(bitmap, quality) {
  const canvas = document.createElement('canvas');
  try {
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const ctx = canvas.getContext('2d');
    if (!ctx || typeof canvas.toBlob !== 'function') return null;
    ctx.drawImage(bitmap, 0, 0);
  } finally {
    bitmap.close();
  }
  return encodeCanvasJpeg(canvas, quality);
}

/**
 * The canvas as a JPEG (quality 0.92 unless given), or null when it cannot be
 * encoded; the canvas's pixels are released either way.
 * @param {HTMLCanvasElement} canvas
 * @param {number} [quality]
 * @returns {Promise<Blob|null>}
 */
export async function encodeCanvasJpeg(canvas, quality = JPEG_QUALITY) {
  const blob = await new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/jpeg', quality);
    } catch (_) {
      resolve(null);
    }
  });
  canvas.width = 0;
  return blob && blob.size ? blob : null;
}
