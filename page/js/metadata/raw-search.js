// TIFF-type RAW and RAF metadata: the interpretations of a buffer, the most complete kept.
//
// RAF    "FUJIFILM" ...; [84] u32 BE offset of the embedded JPEG; [92] u32 BE offset of the CFA header

import { isPanasonicMake } from '../makernotes/dispatch.js';
import { asBytes, fitsIn, fourCC, newParseWork, viewOf } from '../core/bytes.js';
import { parseExifBuffer } from './jpeg.js';
import { exifScore } from './score.js';
import { parseTiff } from './tiff.js';

/** @typedef {import('./tiff.js').ExifResult} ExifResult */

function hasAfPoints(r) {
  return !!(r.af && Array.isArray(r.af.display) && r.af.display.length > 0);
}

function makesCompatible(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string' || a === '' || b === '') return true;
  const x = a.toLowerCase();
  const y = b.toLowerCase();
  return x === y || x.includes(y) || y.includes(x);
}

function isTiffSignature(bytes, p) {
  return (bytes[p] === 0x49 && bytes[p + 1] === 0x49 && bytes[p + 2] === 0x2A && bytes[p + 3] === 0x00)
    || (bytes[p] === 0x4D && bytes[p + 1] === 0x4D && bytes[p + 2] === 0x00 && bytes[p + 3] === 0x2A);
}

function isJpegSignature(bytes, p) {
  return bytes[p] === 0xFF && bytes[p + 1] === 0xD8 && bytes[p + 2] === 0xFF
    && (bytes[p + 3] === 0xE1 || bytes[p + 3] === 0xE0);
}

function isRafHeader(bytes) {
  return bytes.length > 100 && fourCC(bytes, 0) === 'FUJI' && fourCC(bytes, 4) === 'FILM';
}

/**
 * Tries the interpretations of a TIFF-type RAW or RAF buffer and keeps the most complete one.
 * @returns {ExifResult}
 */
export function parseTiffRawBuffer(buf) {
  const bytes = asBytes(buf);
  const v = viewOf(bytes);
  const len = bytes.length;
  const work = newParseWork();
  /** @type {ExifResult} */
  let best = {};
  let bestScore = -1;
  /** @type {ExifResult|null} */
  let donor = null;

  /** @param {ExifResult} r */
  function consider(r) {
    if (!donor && hasAfPoints(r)) donor = r;
    const score = exifScore(r);
    if (score > bestScore) {
      best = r;
      bestScore = score;
    }
  }
  function tryTiff(pos) {
    if (!fitsIn(len, pos, 8)) return;
    const order = v.getUint16(pos);
    if (order !== 0x4949 && order !== 0x4D4D) return;
    consider(parseTiff(v, pos, {}, work));
  }
  function tryJpeg(pos) {
    if (!fitsIn(len, pos, 2) || bytes[pos] !== 0xFF || bytes[pos + 1] !== 0xD8) return;
    consider(parseExifBuffer(bytes.subarray(pos), work));
  }
  const searchDone = (threshold) => bestScore >= threshold && !best._panaAfInvalid;

  if (isRafHeader(bytes)) {
    tryJpeg(v.getUint32(84));
    tryTiff(v.getUint32(92));
  }
  tryTiff(0);
  if (!searchDone(6)) {
    for (let p = 1; p + 8 < len; p++) {
      if (!isTiffSignature(bytes, p)) continue;
      tryTiff(p);
      if (bestScore >= 8) break;
    }
    if (!searchDone(3)) {
      for (let p = 0; p + 4 < len; p++) {
        if (!isJpegSignature(bytes, p)) continue;
        tryJpeg(p);
        if (bestScore >= 6) break;
      }
    }
  }

  // An RW2 body (the LX3's) may keep its maker note only in the embedded preview's Exif.
  if (!donor && !best.makerNote && isPanasonicMake(best.make)) {
    for (let p = 0; p + 4 < len; p++) {
      if (!isJpegSignature(bytes, p)) continue;
      const preview = parseExifBuffer(bytes.subarray(p), work);
      if (!preview.makerNote) continue;
      if (hasAfPoints(preview)) donor = preview;
      break;
    }
  }

  if (!hasAfPoints(best) && donor && donor !== best && makesCompatible(best.make, donor.make)) {
    best.af = donor.af;
    best.afInfo = donor.afInfo;
    if (best.pentaxAfCode == null && donor.pentaxAfCode != null) best.pentaxAfCode = donor.pentaxAfCode;
  }
  return best;
}
