// CR3 metadata: the CMT boxes, each a whole TIFF block read under the CMT rules.
//
// CR3    boxes: u32 size, 4-character type, [u64 size when size is 1], payload;
//        CMT1 (IFD0), CMT2 (Exif), CMT3 (Canon maker note), CMT4 (GPS) each hold a whole TIFF

import { parseCanonCmt3 } from '../makernotes/canon.js';
import { isCanonMake } from '../makernotes/dispatch.js';
import { TIFF_UNIT_SIZES, asBytes, fitsIn, fourCC, newParseWork, readText, viewOf } from '../core/bytes.js';
import {
  CMT_RULES, GPS_LAT, GPS_LAT_REF, GPS_LON, GPS_LON_REF, TAG_EXIF_IFD, TAG_GPS_IFD, applyGpsSigns, readDirectory,
  runMakerNoteHook, tiffBlock,
} from './tiff.js';

/** @typedef {import('../core/bytes.js').ParseWork} ParseWork */
/** @typedef {import('./tiff.js').ExifResult} ExifResult */

const CMT_NAMES = ['CMT1', 'CMT2', 'CMT3', 'CMT4'];
const CR3_CONTAINERS = ['moov', 'trak', 'mdia', 'minf'];
const CR3_MAX_DEPTH = 4;

/** @returns {Object<string, {start: number, end: number}>} payloads of the CMT boxes found */
function findCmtBoxes(buf) {
  const bytes = asBytes(buf);
  const v = viewOf(bytes);
  /** @type {Object<string, {start: number, end: number}>} */
  const boxes = {};
  walkCr3Boxes(bytes, v, 0, bytes.length, 0, boxes);
  if (!boxes.CMT3) scanCmtSignatures(bytes, v, boxes);
  return boxes;
}

function walkCr3Boxes(bytes, v, start, end, depth, boxes) {
  for (let p = start; p + 8 <= end;) {
    let size = v.getUint32(p);
    const type = fourCC(bytes, p + 4);
    let header = 8;
    if (size === 1) {
      if (p + 16 > bytes.length || v.getUint32(p + 8) !== 0) return;
      size = v.getUint32(p + 12);
      header = 16;
    } else if (size === 0) {
      size = end - p;
    }
    if (size < header || p + size > end + 8) return;
    const payload = { start: p + header, end: Math.min(end, p + size) };
    if (CMT_NAMES.includes(type)) {
      if (!boxes[type]) boxes[type] = payload;
    } else if (depth < CR3_MAX_DEPTH) {
      if (CR3_CONTAINERS.includes(type)) walkCr3Boxes(bytes, v, payload.start, payload.end, depth + 1, boxes);
      else if (type === 'uuid') walkCr3Boxes(bytes, v, payload.start + 16, payload.end, depth + 1, boxes);
    }
    p += size;
  }
}

// Fallback: a CMT name anywhere in the buffer, with the box size in the four bytes before it.
function scanCmtSignatures(bytes, v, boxes) {
  const len = bytes.length;
  for (let pos = 4; pos + 8 < len; pos++) {
    if (bytes[pos] !== 0x43 || bytes[pos + 1] !== 0x4D || bytes[pos + 2] !== 0x54) continue; // "CMT"
    const name = fourCC(bytes, pos);
    if (!CMT_NAMES.includes(name) || boxes[name]) continue;
    const boxStart = pos - 4;
    const size = v.getUint32(boxStart);
    if (size >= 8 && boxStart + size <= len) boxes[name] = { start: pos + 4, end: boxStart + size };
  }
}

/**
 * @typedef {import('../makernotes/readers.js').CmtContext} CmtContext
 * @typedef {import('../makernotes/readers.js').EntryValue} EntryValue
 */

/** @returns {CmtContext|null} the block's TIFF header, when it is a valid one */
function readBox(bytes, box, work = newParseWork()) {
  if (!box || box.end - box.start < 8 || !fitsIn(bytes.length, box.start, 8)) return null;
  const v = viewOf(bytes);
  const order = v.getUint16(box.start);
  if (order !== 0x4949 && order !== 0x4D4D) return null;
  const le = order === 0x4949;
  if (v.getUint16(box.start + 2, le) !== 42) return null;
  return { ...tiffBlock(bytes, v, box.start, le, work), ifdOff: v.getUint32(box.start + 4, le) };
}

/** @returns {EntryValue} for the 12-byte entry at entryPos (which eachEntry has bounds-tested) */
function entryValue(ctx, entryPos) {
  const type = ctx.u16(entryPos + 2);
  const count = ctx.u32(entryPos + 4);
  const size = (type <= 12 ? TIFF_UNIT_SIZES[type] : 1) * count;
  const voff = size <= 4 ? entryPos + 8 : ctx.tiffStart + ctx.u32(entryPos + 8);
  return { type, count, size, voff };
}

export function asString(ctx, ev) {
  if (ev.voff + ev.count > ctx.bytes.length) return null;
  return readText(ctx.bytes, ev.voff, ev.count, ctx.work) || null;
}

function asNumber(ctx, ev) {
  const { v, le, bytes } = ctx;
  const fits = (n) => fitsIn(bytes.length, ev.voff, n);
  switch (ev.type) {
    case 1: return fits(1) ? v.getUint8(ev.voff) : null;
    case 3: return fits(2) ? v.getUint16(ev.voff, le) : null;
    case 4: return fits(4) ? v.getUint32(ev.voff, le) : null;
    case 5: {
      if (!fits(8)) return null;
      const den = v.getUint32(ev.voff + 4, le);
      return den === 0 ? null : v.getUint32(ev.voff, le) / den;
    }
    case 10: {
      if (!fits(8)) return null;
      const den = v.getInt32(ev.voff + 4, le);
      return den === 0 ? null : v.getInt32(ev.voff, le) / den;
    }
    default: return null;
  }
}

function asGpsDeg(ctx, ev) {
  const { v, le } = ctx;
  if (ev.count < 3 || !fitsIn(ctx.bytes.length, ev.voff, 24)) return null;
  if (v.getUint32(ev.voff + 4, le) === 0) return null; // degrees undefined: no coordinate
  const part = (pos) => {
    const den = v.getUint32(pos + 4, le);
    return den === 0 ? 0 : v.getUint32(pos, le) / den;
  };
  const deg = part(ev.voff) + part(ev.voff + 8) / 60 + part(ev.voff + 16) / 3600;
  return Number.isFinite(deg) ? deg : null;
}

const CMT_MAX_DIRS = 4;

/** Calls visitor(tag, ev, entryPos) for the entries of the block's first directory and the Exif and GPS directories it points to. */
export function eachEntry(ctx, visitor) {
  const queue = [ctx.ifdOff];
  const seen = new Set();
  for (let taken = 0; taken < CMT_MAX_DIRS && queue.length > 0; taken++) {
    const offset = queue.shift();
    if (!(offset > 0) || seen.has(offset)) continue;
    seen.add(offset);
    readDirectory(ctx, offset, CMT_RULES, (tag, entryPos) => {
      const ev = entryValue(ctx, entryPos);
      if ((tag === TAG_EXIF_IFD || tag === TAG_GPS_IFD) && ev.type === 4) {
        const next = ctx.u32(entryPos + 8);
        if (next) queue.push(next);
      }
      visitor(tag, ev, entryPos);
    });
  }
}

// One dispatch for CMT1, CMT2 and CMT4, whichever block and directory an entry comes from.
const CMT_TEXT_FIELDS = {
  0x010F: 'make', 0x0110: 'model', 0x9003: 'datetime', 0x013B: 'artist', 0x8298: 'copyright',
  0xA434: 'lens', 0xA430: 'ownerName', [GPS_LAT_REF]: 'latRef', [GPS_LON_REF]: 'lonRef',
};
const CMT_NUMBER_FIELDS = {
  0x0112: 'orientation', 0x829A: 'exposure', 0x829D: 'fnumber', 0x8827: 'iso', 0x920A: 'focal',
  0xA405: 'focal35', 0xA002: 'px', 0xA003: 'py',
};
const CMT_GPS_FIELDS = { [GPS_LAT]: 'lat', [GPS_LON]: 'lon' };

function readCmtEntry(ctx, tag, ev, out) {
  let field = null;
  let value = null;
  if (tag === 0x0132) {
    if (out.datetime != null) return;
    field = 'datetime';
    value = asString(ctx, ev);
  } else if (CMT_TEXT_FIELDS[tag]) {
    field = CMT_TEXT_FIELDS[tag];
    value = asString(ctx, ev);
  } else if (CMT_NUMBER_FIELDS[tag]) {
    field = CMT_NUMBER_FIELDS[tag];
    value = asNumber(ctx, ev);
  } else if (CMT_GPS_FIELDS[tag]) {
    field = CMT_GPS_FIELDS[tag];
    value = asGpsDeg(ctx, ev);
  }
  if (field && value !== null) out[field] = value;
}

/** @returns {ExifResult} the metadata of a CR3 buffer */
export function parseCr3Buffer(buf) {
  const bytes = asBytes(buf);
  const work = newParseWork();
  const out = {};
  const boxes = findCmtBoxes(bytes);
  if (boxes.CMT3) out._cmt3 = true;
  for (const name of ['CMT1', 'CMT2', 'CMT4']) {
    const ctx = readBox(bytes, boxes[name], work);
    if (ctx) eachEntry(ctx, (tag, ev) => readCmtEntry(ctx, tag, ev, out));
  }
  const mn = readBox(bytes, boxes.CMT3, work);
  if (mn) {
    out.makerNote = true;
    out.mnSize = boxes.CMT3.end - boxes.CMT3.start;
    if (out.make == null || isCanonMake(out.make)) runMakerNoteHook(out, 'CMT3', () => parseCanonCmt3(mn, out, { eachEntry, asString }));
  }
  applyGpsSigns(out);
  return out;
}
