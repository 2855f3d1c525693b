// Bounded readers over a maker note's own directories, shared by the maker readers, and the types
// of what a maker reader is handed by the metadata reader and fills.
//
// IFD  u16 count (1..400), then count × 12-byte entries: u16 tag, u16 type (1..12, or 13 for
//      a 4-byte IFD pointer), u32 count, 4 bytes holding the value when it fits, else its
//      offset from a base

import { TIFF_UNIT_SIZES, fitsIn } from '../core/bytes.js';
import { finishAf } from './focus-result.js';

/** @typedef {import('../core/bytes.js').ParseWork} ParseWork */

/**
 * A TIFF block in a buffer: its byte order and bounded reads; positions are
 * absolute in the buffer, offsets of the block count from tiffStart.
 * @typedef {object} TiffBlock
 * @property {Uint8Array} bytes the whole buffer
 * @property {DataView} v the same bytes
 * @property {number} tiffStart position of the TIFF header
 * @property {boolean} le true for "II"
 * @property {ParseWork} work budget shared with the enclosing parse
 * @property {function(number): ?number} u16 unsigned, in the block's byte order; null past the end
 * @property {function(number): ?number} u32
 */

/**
 * The metadata of one file: the standard fields, then what the maker-note
 * readers add; a field that was not read is absent.
 * @typedef {object} ExifResult
 * @property {string} [make]
 * @property {string} [model]
 * @property {number} [orientation]
 * @property {string} [datetime]
 * @property {string} [artist]
 * @property {string} [copyright]
 * @property {string} [ownerName]
 * @property {string} [lens]
 * @property {number} [exposure] seconds
 * @property {number} [fnumber]
 * @property {number} [iso]
 * @property {number} [focal] mm
 * @property {number|string} [focal35] mm
 * @property {number} [px] pixel width of the Exif tags (or of IFD0)
 * @property {number} [py]
 * @property {number} [imgW] frame size of a JPEG
 * @property {number} [imgH]
 * @property {number} [lat] degrees, signed once both coordinates are read
 * @property {number} [lon]
 * @property {string} [latRef] "N" or "S"
 * @property {string} [lonRef] "E" or "W"
 * @property {boolean} [makerNote] a maker-note block was found
 * @property {number} [mnSize] bytes of the maker note (the entry's count, or the CR3 block's length)
 * @property {boolean} [_cmt3] the CR3 boxes hold a maker-note block
 * @property {string} [mnLens] lens name of the maker note
 * @property {string} [mnOwner] owner name of the maker note
 * @property {Array<{tag: number, type: number, count: number}>} [mnTags] the maker note's entries, when it reads as an IFD
 * @property {any} [af] focus points of the maker-note readers
 * @property {any} [afInfo]
 * @property {number[]} [pentaxAfCode] the Pentax AF point codes
 * @property {{focusMode?: string, afArea?: string, afTracking?: string}} [sonyAf] the named Sony AF settings
 * @property {boolean} [_panaAfInvalid] a Panasonic point was read but lies off the image
 * @property {any} [_mnAf] a point that waits for the image size, until the end of the pass
 * @property {string[]} [errors] "<block>: <error>" for each maker-note reader that failed
 */

/**
 * What a maker-note reader sees of the TIFF pass that calls it: the block and its value reads.
 * @typedef {TiffBlock & TiffValueReads} TiffContext
 * @typedef {object} TiffValueReads
 * @property {function(number): ?number} rat unsigned rational, 0 for a zero denominator
 * @property {function(number): ?number} rats signed rational
 * @property {function(number, number): number} valSize bytes of a value (type, count)
 * @property {function(number): *} readVal value of the 12-byte entry at a position
 * @property {function(number, function(number, number): void): void} readIFD visits (tag, entryPos) of the directory at tiffStart + offset
 * @property {ExifResult} out the ExifResult being filled
 */

/**
 * A CMT block: a TIFF block and the offset of its first directory.
 * @typedef {TiffBlock & {ifdOff: number}} CmtContext
 * @typedef {{type: number, count: number, size: number, voff: number}} EntryValue
 */

/**
 * The CR3 reader's walk over a CMT block: each entry of its directories, and an entry's text.
 * @typedef {object} CmtEntries
 * @property {function(CmtContext, function(number, EntryValue, number): void): void} eachEntry
 * @property {function(CmtContext, EntryValue): ?string} asString
 */

/** @typedef {import('./focus-result.js').FocusPoint} FocusPoint */
/**
 * @typedef {{tag: number, type: number, count: number, size: number, e: number, rawOff: number}} MnEntry
 */

const MAX_MN_ENTRIES = 400;
const TYPE_IFD = 13;

const unitSize = (type) => (type === TYPE_IFD ? 4 : TIFF_UNIT_SIZES[type]);

/** The shared readers over one TIFF pass's buffer; positions are absolute. */
export function mnReaders(/** @type {TiffContext} */ tiff) {
  const { bytes, v, out } = tiff;
  const len = bytes.length;
  const fits = (pos, n) => pos >= 0 && fitsIn(len, pos, n);
  const u16 = (pos, le) => (fits(pos, 2) ? v.getUint16(pos, le) : null);
  const u32 = (pos, le) => (fits(pos, 4) ? v.getUint32(pos, le) : null);

  /** The l bytes from o as characters, shorter when the buffer ends first. */
  function strAt(o, l) {
    let s = '';
    for (let i = o; i < Math.min(o + l, len); i++) s += String.fromCharCode(bytes[i]);
    return s;
  }

  /** @returns {?Map<number, MnEntry>} the directory at ifdAbs, tag → entry; null when unreadable */
  function mnIfd(ifdAbs, mle, maxEntries = MAX_MN_ENTRIES) {
    const count = ifdAbs < 0 ? null : u16(ifdAbs, mle);
    if (count === null || count < 1 || count > maxEntries) return null;
    const entries = new Map();
    for (let i = 0; i < count; i++) {
      const e = ifdAbs + 2 + 12 * i;
      if (!fits(e, 12)) break;
      const type = v.getUint16(e + 2, mle);
      if (type < 1 || type > TYPE_IFD) continue;
      const tag = v.getUint16(e, mle);
      const cnt = v.getUint32(e + 4, mle);
      entries.set(tag, { tag, type, count: cnt, size: unitSize(type) * cnt, e, rawOff: v.getUint32(e + 8, mle) });
    }
    return entries;
  }

  /** Where an entry's value lies: its own value field, else base + its offset. */
  const eVoff = (/** @type {MnEntry} */ en, base) => (en.size <= 4 ? en.e + 8 : base + en.rawOff);

  /** Up to min(count, max) unsigned 16-bit values, stopping at the buffer's end. */
  function rdU16s(/** @type {MnEntry} */ en, mle, base, max = en.count) {
    const at = eVoff(en, base);
    const values = [];
    for (let i = 0; i < Math.min(en.count, max); i++) {
      const value = u16(at + 2 * i, mle);
      if (value === null) break;
      values.push(value);
    }
    return values;
  }

  /** Up to min(count, max) rationals; null for a zero denominator. */
  function rdRats(/** @type {MnEntry} */ en, mle, base, signed, max = en.count) {
    const at = eVoff(en, base);
    const values = [];
    for (let i = 0; i < Math.min(en.count, max); i++) {
      const pos = at + 8 * i;
      if (!fits(pos, 8)) break;
      const num = signed ? v.getInt32(pos, mle) : v.getUint32(pos, mle);
      const den = signed ? v.getInt32(pos + 4, mle) : v.getUint32(pos + 4, mle);
      values.push(den === 0 ? null : num / den);
    }
    return values;
  }

  /** Stores one decoded point as the file's focus result. */
  function setAf(/** @type {FocusPoint} */ pt, tag) {
    const info = { tag, num: 1, valid: null, hasCoords: true };
    out.af = finishAf({ pts: [pt], total: 1, valid: null, info }, out.orientation || 1);
    out.afInfo = info;
  }

  return { len, fits, u16, u32, strAt, mnIfd, eVoff, rdU16s, rdRats, setAf };
}
