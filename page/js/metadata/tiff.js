// TIFF blocks: the one directory reader, with the rules of standard IFDs and of
// CMT blocks, and the standard EXIF fields of IFD0 and the Exif and GPS directories.
//
// TIFF   [0] "II" little-endian, anything else big-endian  [2] 42  [4] u32 offset of IFD0
//        offsets count from the TIFF header; IFD0 points to the Exif (0x8769) and GPS (0x8825)
//        directories; the next-directory link (IFD1, the thumbnail) is never followed
// IFD    u16 count, then count × 12-byte entries: u16 tag, u16 type, u32 count, 4 bytes that
//        hold the value when it fits, else its offset
//
// A value that is missing never replaces one already read.

import { finalizeMnAf, readMakerNote } from '../makernotes/dispatch.js';
import { TIFF_ASCII, TIFF_UNIT_SIZES, fitsIn, newParseWork, readText, spendWork } from '../core/bytes.js';

/** @typedef {import('../core/bytes.js').ParseWork} ParseWork */
/** @typedef {import('../makernotes/readers.js').TiffBlock} TiffBlock */
/** @typedef {import('../makernotes/readers.js').ExifResult} ExifResult */
/** @typedef {import('../makernotes/readers.js').TiffContext} TiffContext */
/** @typedef {import('../makernotes/readers.js').TiffValueReads} TiffValueReads */

const IFD0_FIELDS = {
  0x010F: 'make', 0x0110: 'model', 0x0112: 'orientation', 0x0132: 'datetime',
  0x013B: 'artist', 0x8298: 'copyright',
};
const EXIF_FIELDS = {
  0x9003: 'datetime', 0x829A: 'exposure', 0x829D: 'fnumber', 0x8827: 'iso', 0x920A: 'focal',
  0xA405: 'focal35', 0xA002: 'px', 0xA003: 'py', 0xA434: 'lens', 0xA430: 'ownerName',
};
export const TAG_EXIF_IFD = 0x8769;
export const TAG_GPS_IFD = 0x8825;
const TAG_MAKER_NOTE = 0x927C;
export const GPS_LAT_REF = 1, GPS_LAT = 2, GPS_LON_REF = 3, GPS_LON = 4;

/**
 * The limits of a directory under one of the two rule sets.
 * @typedef {{maxEntries: number, chargeEntries: boolean}} DirectoryRules
 */

/** Standard IFDs: every entry is charged to the work budget. */
const IFD_RULES = { maxEntries: Infinity, chargeEntries: true };
/** CMT blocks: a directory of more than 400 entries is skipped. */
export const CMT_RULES = { maxEntries: 400, chargeEntries: false };

/** @returns {TiffBlock} */
export function tiffBlock(bytes, v, tiffStart, le, work) {
  const fits = (pos, n) => fitsIn(bytes.length, pos, n);
  return {
    bytes, v, tiffStart, le, work,
    u16: (pos) => (fits(pos, 2) ? v.getUint16(pos, le) : null),
    u32: (pos) => (fits(pos, 4) ? v.getUint32(pos, le) : null),
  };
}

/**
 * Visits (tag, entryPos) of the directory at tiffStart + offset; the entries
 * stop at the end of the buffer (and, where the rules charge them, of the budget).
 * @param {TiffBlock} block
 * @param {?number} offset
 * @param {DirectoryRules} rules
 * @param {function(number, number): void} visitor
 */
export function readDirectory(block, offset, rules, visitor) {
  if (!(offset > 0)) return;
  const dir = block.tiffStart + offset;
  const count = block.u16(dir);
  if (count === null || count > rules.maxEntries) return;
  for (let i = 0; i < count; i++) {
    const entryPos = dir + 2 + 12 * i;
    if (entryPos + 12 > block.bytes.length) return;
    if (rules.chargeEntries && !spendWork(block.work, 12)) return;
    visitor(block.u16(entryPos), entryPos);
  }
}

/**
 * Runs a maker-note hook; a failing reader leaves what the standard tags gave
 * and adds "<block>: <error>" to the result's list of errors.
 * @param {ExifResult} out the result being filled
 * @param {string} block what the hook reads
 * @param {function(): void} hook
 */
export function runMakerNoteHook(out, block, hook) {
  try {
    hook();
  } catch (e) {
    out.errors = [...(out.errors || []), `${block}: ${e && e.name ? `${e.name}: ${e.message}` : String(e)}`];
  }
}

/**
 * What a read takes: the fields of the standard directories it keeps and
 * whether it runs the maker-note readers.
 * @typedef {{ifd0: Object<number, string>, exif: Object<number, string>, makerNote: boolean}} Reading
 */

/** @typedef {'all'|'scan'} ReadingName everything, or what the background scan records */

/** @type {Record<ReadingName, Reading>} */
const READINGS = {
  all: { ifd0: IFD0_FIELDS, exif: EXIF_FIELDS, makerNote: true },
  scan: { ifd0: { 0x010F: 'make', 0x0110: 'model', 0x0112: 'orientation', 0x0132: 'datetime' },
    exif: { 0x9003: 'datetime', 0xA002: 'px', 0xA003: 'py' }, makerNote: false },
};

/**
 * The TIFF context of a pass, with the value reads the maker-note readers
 * share; one object, its reads on the prototype, as a pass makes one each.
 * @implements {TiffValueReads}
 */
class TiffPass {
  constructor(bytes, v, tiffStart, le, work, out) {
    this.bytes = bytes;
    this.v = v;
    this.tiffStart = tiffStart;
    this.le = le;
    this.work = work;
    this.out = out;
  }

  u16(pos) {
    return fitsIn(this.bytes.length, pos, 2) ? this.v.getUint16(pos, this.le) : null;
  }

  u32(pos) {
    return fitsIn(this.bytes.length, pos, 4) ? this.v.getUint32(pos, this.le) : null;
  }

  rat(pos) {
    return ratAt(this.v, this.le, pos, false);
  }

  rats(pos) {
    return ratAt(this.v, this.le, pos, true);
  }

  valSize(type, count) {
    return valSize(type, count);
  }

  readVal(entryPos) {
    if (!fitsIn(this.bytes.length, entryPos, 12)) return null;
    return entryValue(this.bytes, this.v, this.tiffStart, this.le, this.work, entryPos);
  }

  readIFD(offset, visitor) {
    readDirectory(this, offset, IFD_RULES, visitor);
  }
}

const valSize = (type, count) => (type <= 12 ? TIFF_UNIT_SIZES[type] : 1) * count;

/** Unsigned (or signed) rational at pos, 0 for a zero denominator; null past the end. */
function ratAt(v, le, pos, signed) {
  if (!fitsIn(v.byteLength, pos, 8)) return null;
  const den = signed ? v.getInt32(pos + 4, le) : v.getUint32(pos + 4, le);
  if (den === 0) return 0;
  return (signed ? v.getInt32(pos, le) : v.getUint32(pos, le)) / den;
}

/** The value of the 12-byte entry at entryPos, which lies inside the buffer, by the value rules. */
function entryValue(bytes, v, tiffStart, le, work, entryPos) {
  const type = v.getUint16(entryPos + 2, le);
  const count = v.getUint32(entryPos + 4, le);
  const size = valSize(type, count);
  const pos = size <= 4 ? entryPos + 8 : tiffStart + v.getUint32(entryPos + 8, le);
  if (type === TIFF_ASCII) return readText(bytes, pos, count, work);
  if (pos + size > bytes.length) return null;
  switch (type) {
    case 1: return v.getUint8(pos);
    case 3: return pos + 2 <= bytes.length ? v.getUint16(pos, le) : null;
    case 4: return pos + 4 <= bytes.length ? v.getUint32(pos, le) : null;
    case 5: return ratAt(v, le, pos, false);
    case 10: return ratAt(v, le, pos, true);
    default: return null;
  }
}

/** Degrees + minutes / 60 + seconds / 3600 of the GPS entry; null when the degrees are undefined. */
function degreesAt(v, tiffStart, le, entryPos) {
  if (!(v.getUint32(entryPos + 4, le) >= 3)) return null;
  const pos = tiffStart + v.getUint32(entryPos + 8, le);
  if (pos + 24 > v.byteLength || v.getUint32(pos + 4, le) === 0) return null;
  const deg = ratAt(v, le, pos, false) + ratAt(v, le, pos + 8, false) / 60 + ratAt(v, le, pos + 16, false) / 3600;
  return Number.isFinite(deg) ? deg : null;
}

/**
 * Reads the TIFF structure at `tiffStart` of `v` into `out` (and returns it).
 * @param {DataView} v the whole buffer, addressed by absolute position
 * @param {number} tiffStart absolute position of the TIFF header
 * @param {ExifResult} out the result being filled
 * @param {ParseWork} [work] budget shared with the enclosing parse
 * @param {ReadingName} [readingName] what to take; everything by default
 */
export function parseTiff(v, tiffStart, out, work = newParseWork(), readingName = 'all') {
  const reading = READINGS[readingName];
  const len = v.byteLength;
  if (!fitsIn(len, tiffStart, 8)) return out;
  const bytes = new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  const le = v.getUint16(tiffStart) === 0x4949;
  const tiff = /** @type {TiffContext} */ (new TiffPass(bytes, v, tiffStart, le, work, out));
  const value = (entryPos) => entryValue(bytes, v, tiffStart, le, work, entryPos);
  const setField = (field, entryPos) => {
    const found = value(entryPos);
    if (found !== null) out[field] = found;
  };
  const walk = (offset, visitor) => walkEntries(bytes, v, tiffStart, le, work, offset, visitor);

  let exifOffset = 0;
  let gpsOffset = 0;
  walk(v.getUint32(tiffStart + 4, le), (tag, entryPos) => {
    if (tag === TAG_EXIF_IFD) exifOffset = v.getUint32(entryPos + 8, le);
    else if (tag === TAG_GPS_IFD) gpsOffset = v.getUint32(entryPos + 8, le);
    else if (tag === 0x0100 || tag === 0x0101) {
      const field = tag === 0x0100 ? 'px' : 'py';
      if (out[field] == null) setField(field, entryPos);
    } else if (reading.ifd0[tag]) setField(reading.ifd0[tag], entryPos);
  });

  walk(exifOffset, (tag, entryPos) => {
    if (tag === TAG_MAKER_NOTE) {
      if (reading.makerNote) runMakerNoteHook(out, 'MakerNote', () => readMakerNote(entryPos, tiff));
    } else if (reading.exif[tag]) setField(reading.exif[tag], entryPos);
  });

  const readNow = { lat: false, lon: false };
  walk(gpsOffset, (tag, entryPos) => {
    if (tag === GPS_LAT_REF) setField('latRef', entryPos);
    else if (tag === GPS_LON_REF) setField('lonRef', entryPos);
    else if (tag === GPS_LAT || tag === GPS_LON) {
      const field = tag === GPS_LAT ? 'lat' : 'lon';
      const deg = degreesAt(v, tiffStart, le, entryPos);
      if (deg !== null) {
        out[field] = deg;
        readNow[field] = true;
      }
    }
  });

  runMakerNoteHook(out, 'focus points', () => finalizeMnAf(tiff));
  // Only coordinates read by this call get their sign, so a second Exif segment cannot flip them back.
  applyGpsSigns(out, readNow);
  return out;
}

/**
 * Visits (tag, entryPos) of the standard directory at tiffStart + offset: the
 * entries that fit in the buffer, each charged to the work budget.
 */
function walkEntries(bytes, v, tiffStart, le, work, offset, visitor) {
  if (!(offset > 0)) return;
  const dir = tiffStart + offset;
  if (dir + 2 > bytes.length) return;
  const fitting = Math.min(v.getUint16(dir, le), Math.floor((bytes.length - dir - 2) / 12));
  for (let i = 0; i < fitting; i++) {
    if (!spendWork(work, 12)) return;
    const entryPos = dir + 2 + 12 * i;
    visitor(v.getUint16(entryPos, le), entryPos);
  }
}

function hasCoordinates(r) {
  return typeof r.lat === 'number' && typeof r.lon === 'number';
}

/** "S" negates the latitude, "W" the longitude, when both coordinates are present. */
export function applyGpsSigns(out, unsigned = { lat: true, lon: true }) {
  if (!hasCoordinates(out)) return;
  if (unsigned.lat && out.latRef === 'S') out.lat = -out.lat;
  if (unsigned.lon && out.lonRef === 'W') out.lon = -out.lon;
}
