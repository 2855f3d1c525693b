// JPEG metadata.
//
// JPEG   FF D8, then segments: FF xx, u16 length (counting itself), payload;
//        APP1 (FF E1) "Exif\0\0" + TIFF; SOF0/SOF2 hold the frame size; FF DA ends the walk

import { asBytes, newParseWork, spendWork, viewOf } from '../core/bytes.js';
import { parseTiff } from './tiff.js';

/** @typedef {import('../core/bytes.js').ParseWork} ParseWork */
/** @typedef {import('./tiff.js').ExifResult} ExifResult */

/**
 * Reads the first bytes of a JPEG: frame size and every APP1 "Exif" segment.
 * @param {ArrayBuffer|Uint8Array} buf
 * @param {ParseWork} [work]
 * @param {import('./tiff.js').ReadingName} [reading] what to take of the Exif; everything by default
 * @returns {ExifResult}
 */
export function parseExifBuffer(buf, work = newParseWork(), reading = 'all') {
  const bytes = asBytes(buf);
  const out = {};
  const len = bytes.length;
  if (len < 4 || bytes[0] !== 0xFF || bytes[1] !== 0xD8) return out;
  const v = viewOf(bytes);
  for (let p = 2; p + 4 < len && spendWork(work, 4);) {
    const marker = v.getUint16(p);
    if ((marker >> 8) !== 0xFF) break;
    const length = v.getUint16(p + 2);
    if (length < 2) break;
    if ((marker === 0xFFC0 || marker === 0xFFC2) && p + 9 <= len) {
      out.imgH = v.getUint16(p + 5);
      out.imgW = v.getUint16(p + 7);
    } else if (marker === 0xFFE1 && p + 8 <= len && v.getUint32(p + 4) === 0x45786966 /* Exif */) {
      parseTiff(v, p + 10, out, work, reading);
    } else if (marker === 0xFFDA) {
      break;
    }
    p += 2 + length;
  }
  return out;
}
