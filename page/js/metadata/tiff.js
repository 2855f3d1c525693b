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
 * Reads the TIFF structure at `tiffStart` of `v` into `out` (and returns it).
 * @param {DataView} v the whole buffer, addressed by absolute position
 * @param {number} tiffStart absolute position of the TIFF header
 * @param {ExifResult} out the result being filled
 * @param {ParseWork} [work] budget shared with the enclosing parse
 */
export function parseTiff(v, tiffStart, out, work = newParseWork()) {
  const len = v.byteLength;
  if (!fitsIn(len, tiffStart, 8)) return out;
  const bytes = new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  const le = v.getUint16(tiffStart) === 0x4949;
  const block = tiffBlock(bytes, v, tiffStart, le, work);
  const { u16, u32 } = block;
  const fits = (pos, n) => fitsIn(len, pos, n);
  const rat = (pos) => {
    if (!fits(pos, 8)) return null;
    const den = v.getUint32(pos + 4, le);
    return den === 0 ? 0 : v.getUint32(pos, le) / den;
  };
  const rats = (pos) => {
    if (!fits(pos, 8)) return null;
    const den = v.getInt32(pos + 4, le);
    return den === 0 ? 0 : v.getInt32(pos, le) / den;
  };
  const valSize = (type, count) => (type <= 12 ? TIFF_UNIT_SIZES[type] : 1) * count;
  const valuePos = (entryPos, size) => {
    if (size <= 4) return entryPos + 8;
    const offset = u32(entryPos + 8);
    return offset === null ? null : tiffStart + offset;
  };

  function readVal(entryPos) {
    const type = u16(entryPos + 2);
    const count = u32(entryPos + 4);
    if (type === null || count === null) return null;
    const size = valSize(type, count);
    const pos = valuePos(entryPos, size);
    if (type === TIFF_ASCII) return readText(bytes, pos, count, work);
    if (!fits(pos, size)) return null;
    switch (type) {
      case 1: return v.getUint8(pos);
      case 3: return u16(pos);
      case 4: return u32(pos);
      case 5: return rat(pos);
      case 10: return rats(pos);
      default: return null;
    }
  }

  const readIFD = (offset, visitor) => readDirectory(block, offset, IFD_RULES, visitor);

  function setField(field, value) {
    if (value !== null) out[field] = value;
  }

  // Degrees + minutes / 60 + seconds / 3600; no coordinate when the degrees are undefined.
  function readDegrees(entryPos) {
    const offset = u32(entryPos + 8);
    if (!(u32(entryPos + 4) >= 3) || offset === null) return null;
    const pos = tiffStart + offset;
    if (!fits(pos, 24) || v.getUint32(pos + 4, le) === 0) return null;
    const deg = rat(pos) + rat(pos + 8) / 60 + rat(pos + 16) / 3600;
    return Number.isFinite(deg) ? deg : null;
  }

  /** @type {TiffContext} */
  const tiff = { ...block, rat, rats, valSize, readVal, readIFD, out };
  let exifOffset = 0;
  let gpsOffset = 0;
  readIFD(u32(tiffStart + 4), (tag, entryPos) => {
    if (tag === TAG_EXIF_IFD) exifOffset = u32(entryPos + 8);
    else if (tag === TAG_GPS_IFD) gpsOffset = u32(entryPos + 8);
    else if (tag === 0x0100 || tag === 0x0101) {
      const field = tag === 0x0100 ? 'px' : 'py';
      if (out[field] == null) setField(field, readVal(entryPos));
    } else if (IFD0_FIELDS[tag]) setField(IFD0_FIELDS[tag], readVal(entryPos));
  });

  readIFD(exifOffset, (tag, entryPos) => {
    if (tag === TAG_MAKER_NOTE) {
      runMakerNoteHook(out, 'MakerNote', () => readMakerNote(entryPos, tiff));
    } else if (EXIF_FIELDS[tag]) setField(EXIF_FIELDS[tag], readVal(entryPos));
  });

  const readNow = { lat: false, lon: false };
  readIFD(gpsOffset, (tag, entryPos) => {
    if (tag === GPS_LAT_REF) setField('latRef', readVal(entryPos));
    else if (tag === GPS_LON_REF) setField('lonRef', readVal(entryPos));
    else if (tag === GPS_LAT || tag === GPS_LON) {
      const field = tag === GPS_LAT ? 'lat' : 'lon';
      const deg = readDegrees(entryPos);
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

function hasCoordinates(r) {
  return typeof r.lat === 'number' && typeof r.lon === 'number';
}

/** "S" negates the latitude, "W" the longitude, when both coordinates are present. */
export function applyGpsSigns(out, unsigned = { lat: true, lon: true }) {
  if (!hasCoordinates(out)) return;
  if (unsigned.lat && out.latRef === 'S') out.lat = -out.lat;
  if (unsigned.lon && out.lonRef === 'W') out.lon = -out.lon;
}
