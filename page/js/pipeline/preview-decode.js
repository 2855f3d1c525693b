// Decoding of a RAW file's embedded JPEGs: the test that one decodes, and
// turning it upright. Both ignore any orientation tag inside the JPEG: the
// RAW body's orientation is the one that counts, and counting the preview's
// own as well would turn it twice. The host is given the orientation; the
// page's decoder gets the JPEG without its Exif segments, since current
// engines apply the tag even when asked for imageOrientation "none".

import { isHostBusy, whenHostIsFree } from '../host/bridge.js';
import { parseExifBuffer } from '../metadata/jpeg.js';
import { JPEG_QUALITY, encodeCanvasJpeg, hostImages } from './decode.js';

// The host never enlarges: asked this wide it gives the picture at its own size.
const HOST_FULL_WIDTH = 65535;
// A test decode at an eighth of the width runs at the cheapest DCT scale.
const TEST_DECODE_SCALE = 8;

/**
 * The canvas transform (a, b, c, d, e, f) of each orientation for a picture
 * stored sw × sh: a source pixel at x, y lands at a·x + c·y + e, b·x + d·y + f.
 * @type {Record<number, (sw: number, sh: number) => [number, number, number, number, number, number]>}
 */
const TURNS = {
  2: (sw) => [-1, 0, 0, 1, sw, 0],
  3: (sw, sh) => [-1, 0, 0, -1, sw, sh],
  4: (sw, sh) => [1, 0, 0, -1, 0, sh],
  5: () => [0, 1, 1, 0, 0, 0],
  6: (sw, sh) => [0, 1, -1, 0, sh, 0],
  7: (sw, sh) => [0, -1, -1, 0, sh, sw],
  8: (sw) => [0, -1, 1, 0, 0, sw],
};

/** Orientations 5 to 8 exchange width and height. */
export const swapsAxes = (orientation) => orientation >= 5 && orientation <= 8;

/** Whether embedded JPEGs can be decoded: by the host, else by the page's bitmap decoder. */
export const canDecodePreviews = () => hostImages() !== null || typeof createImageBitmap === 'function';

/**
 * The stored size of a JPEG that decodes, else null. Rejects with the host's
 * "busy" error while the host stays busy.
 * @param {Blob} blob
 * @returns {Promise<{w: number, h: number}|null>}
 */
export async function decodedSize(blob) {
  const images = hostImages();
  if (images) return decodedSizeOnHost(images, blob);
  let bitmap;
  try {
    bitmap = await storedBitmap(blob);
  } catch (_) {
    return null;
  }
  const size = { w: bitmap.width, h: bitmap.height };
  bitmap.close();
  return size;
}

/**
 * The JPEG without its Exif segments (the picture data unchanged), so no
 * decoder can apply an orientation tag inside it.
 * @param {Blob} blob
 * @returns {Promise<Blob>}
 */
export async function withoutExif(blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (bytes[0] !== 0xFF || bytes[1] !== 0xD8) return blob;
  const kept = [bytes.subarray(0, 2)];
  let p = 2;
  // Marker segments up to the start of scan; what follows is picture data.
  while (p + 4 <= bytes.length && bytes[p] === 0xFF && bytes[p + 1] !== 0xDA) {
    const end = p + 2 + ((bytes[p + 2] << 8) | bytes[p + 3]);
    const isExif = bytes[p + 1] === 0xE1 && String.fromCharCode(...bytes.subarray(p + 4, p + 8)) === 'Exif';
    if (!isExif) kept.push(bytes.subarray(p, end));
    p = end;
  }
  kept.push(bytes.subarray(p));
  return new Blob(kept, { type: 'image/jpeg' });
}

/** A bitmap of the JPEG as stored. */
async function storedBitmap(blob) {
  return createImageBitmap(await withoutExif(blob), { imageOrientation: 'none' });
}

/** The host decodes a small copy; the size comes from the frame header. */
async function decodedSizeOnHost(images, blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const frame = parseExifBuffer(bytes);
  if (!frame.imgW || !frame.imgH) return null;
  const options = { width: Math.ceil(frame.imgW / TEST_DECODE_SCALE), orientation: 1, quality: JPEG_QUALITY };
  try {
    await whenHostIsFree(() => images.renderBytes(bytes, options));
  } catch (error) {
    if (isHostBusy(error)) throw error;
    return null;
  }
  return { w: frame.imgW, h: frame.imgH };
}

/**
 * The JPEG turned by an orientation (2 to 8), re-encoded without EXIF; the
 * blob itself for any other orientation, without a decoder, or when decoding
 * or encoding fails. Rejects only with the host's "busy" error while the host
 * stays busy.
 * @param {Blob} blob
 * @param {number} [orientation]
 * @returns {Promise<Blob>}
 */
export async function rotateJpegBlob(blob, orientation) {
  if (!TURNS[orientation]) return blob;
  const images = hostImages();
  if (images) return turnOnHost(images, blob, orientation);
  if (typeof createImageBitmap !== 'function') return blob;
  return turnInPage(blob, orientation);
}

async function turnOnHost(images, blob, orientation) {
  let out;
  try {
    const bytes = await blob.arrayBuffer();
    out = await whenHostIsFree(() => images.renderBytes(bytes,
      { width: HOST_FULL_WIDTH, orientation, quality: JPEG_QUALITY }));
  } catch (error) {
    if (isHostBusy(error)) throw error;
    return blob;
  }
  return out && out.jpeg && out.jpeg.length ? new Blob([out.jpeg], { type: 'image/jpeg' }) : blob;
}

async function turnInPage(blob, orientation) {
  let bitmap;
  try {
    bitmap = await storedBitmap(blob);
  } catch (_) {
    return blob;
  }
  const sw = bitmap.width;
  const sh = bitmap.height;
  const canvas = document.createElement('canvas');
  try {
    canvas.width = swapsAxes(orientation) ? sh : sw;
    canvas.height = swapsAxes(orientation) ? sw : sh;
    const ctx = canvas.getContext('2d');
    if (!ctx || typeof canvas.toBlob !== 'function') return blob;
    ctx.setTransform(...TURNS[orientation](sw, sh));
    ctx.drawImage(bitmap, 0, 0);
  } catch (_) {
    return blob;
  } finally {
    bitmap.close();
  }
  return (await encodeCanvasJpeg(canvas)) || blob;
}
