// The Japanese display lines of a metadata record.

import { extOf, fmtSize } from '../core/format.js';

const EXIF_DATE_RE = /^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2}):(\d{2})/;
const EXIF_DATE_MINUTES_RE = /^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2})/;

const roundTenth = (x) => Math.round(x * 10) / 10;

/** Exposure time in seconds as 1/250秒 or 2秒; null when 0 or missing. */
export function fmtExp(x) {
  if (typeof x !== 'number' || !Number.isFinite(x) || x === 0) return null;
  if (x >= 1) return `${roundTenth(x)}秒`;
  return `1/${Math.round(1 / x)}秒`;
}

/** 2024:05:01 09:15:30 → 2024/05/01 09:15; other text unchanged; null when empty. */
export function fmtDate(s) {
  if (typeof s !== 'string' || s === '') return null;
  const m = EXIF_DATE_MINUTES_RE.exec(s);
  return m ? `${m[1]}/${m[2]}/${m[3]} ${m[4]}:${m[5]}` : s;
}

/**
 * EXIF date as local-time milliseconds; 0 when missing, malformed or out of
 * range (a camera without a clock writes 0000:00:00 00:00:00).
 */
export function parseDateMs(s) {
  if (typeof s !== 'string') return 0;
  const m = EXIF_DATE_RE.exec(s);
  if (!m) return 0;
  const [y, mo, d, h, mi, sec] = m.slice(1).map(Number);
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return 0;
  const date = new Date(2000, mo - 1, d, h, mi, sec);
  date.setFullYear(y);
  return date.getMonth() === mo - 1 ? date.getTime() : 0;
}

/** Sets item.fullW/fullH, the full size in display orientation. */
export function setFullDims(item, result) {
  const w = result.imgW || result.px;
  const h = result.imgH || result.py;
  if (!w || !h) return;
  // orientations 5 to 8 are stored transposed
  const transposed = result.orientation >= 5 && result.orientation <= 8;
  item.fullW = transposed ? h : w;
  item.fullH = transposed ? w : h;
  raiseFullDimsToPreview(item);
}

/**
 * A RAW-only photo is at least as large as the preview it shows: a RAW whose
 * first directory is its thumbnail names only the thumbnail's size.
 */
export function raiseFullDimsToPreview(item) {
  if (item.jpg || !item.prevW || !item.prevH) return;
  if (item.fullW && item.fullH && item.fullW * item.fullH >= item.prevW * item.prevH) return;
  item.fullW = item.prevW;
  item.fullH = item.prevH;
}

/** Trailing NULs and white space removed, trimmed; null when empty or not text. */
function cleanText(x) {
  if (typeof x !== 'string') return null;
  const s = x.replace(/[\0\s]+$/, '').trim();
  return s === '' ? null : s;
}

const isNumber = (x) => typeof x === 'number' && Number.isFinite(x);
const NUMERIC_LENS_RE = /^\d+(\s+\d+)?$/;

function cameraLine(r) {
  const make = typeof r.make === 'string' ? r.make.trim() : '';
  const model = typeof r.model === 'string' ? r.model.trim() : '';
  if (make && model) return model.toLowerCase().startsWith(make.toLowerCase()) ? model : `${make} ${model}`;
  return make || model;
}

function shootingLine(r) {
  const parts = [];
  if (isNumber(r.focal) && r.focal !== 0) parts.push(`焦点 ${roundTenth(r.focal)}mm`);
  else if (r.focal35 != null && r.focal35 !== 0 && r.focal35 !== '') parts.push(`焦点 ${r.focal35}mm（35mm換算）`);
  if (isNumber(r.fnumber)) parts.push(`F${roundTenth(r.fnumber)}`);
  const exp = fmtExp(r.exposure);
  if (exp) parts.push(exp);
  if (r.iso != null && r.iso !== '') parts.push(`ISO ${r.iso}`);
  return parts.length > 0 ? parts.join(' ・ ') : null;
}

function lensLine(r) {
  const lens = cleanText(r.lens);
  if (lens && !NUMERIC_LENS_RE.test(lens)) return lens;
  return cleanText(r.mnLens) || lens;
}

function sizesLine(item) {
  const parts = [];
  if (item.jpg) parts.push(`JPG ${fmtSize(item.jpg.size)}`);
  for (const raw of item.raws || []) parts.push(`${extOf(raw.name).toUpperCase()} ${fmtSize(raw.file && raw.file.size)}`);
  return parts.length > 0 ? parts.join(' ／ ') : null;
}

/**
 * @typedef {{cam: ?string, lens: ?string, shoot: ?string, datetime: ?string, dims: ?string,
 *   sizes: ?string, gps: ?string, photographer: ?string, copyright: ?string}} ExifDisplayLines
 * @returns {ExifDisplayLines}
 */
export function exifLines(item, result, natW, natH) {
  let dims = null;
  if (natW && natH) dims = `${natW} × ${natH} px`;
  else if (result.px && result.py) dims = `${result.px} × ${result.py} px`;
  const gps = isNumber(result.lat) && isNumber(result.lon)
    ? `${result.lat.toFixed(5)}, ${result.lon.toFixed(5)}` : null;
  return {
    cam: cameraLine(result),
    lens: lensLine(result),
    shoot: shootingLine(result),
    datetime: fmtDate(result.datetime),
    dims,
    sizes: sizesLine(item),
    gps,
    photographer: cleanText(result.ownerName) || cleanText(result.artist) || cleanText(result.mnOwner),
    copyright: cleanText(result.copyright),
  };
}
