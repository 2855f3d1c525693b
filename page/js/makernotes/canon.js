// Canon maker notes: a TIFF IFD without a header of its own, whose start, byte order
// and value base vary by camera, so every plausible reading is scored.
//
// MakerNote  IFD at the note start (or a few bytes in), in either byte order, or behind an
//            embedded TIFF header at +8; value offsets count from the note start, the TIFF
//            start or that header; the last 8 bytes may be "II*\0" (or "MM\0*") and the u32
//            offset from the TIFF start at which the note was written
// 0x0009     OwnerName, text
// 0x0012, 0x0026, 0x003C  AF arrays of 16-bit values (layouts in canon-af.js)
// CMT3       the same IFD in a CR3 box with a TIFF header of its own; 0x0006 the model,
//            0x0095 the lens model

import { TIFF_UNIT_SIZES, fitsIn } from '../core/bytes.js';
import { afTagName, decodeAfAny } from './canon-af.js';
import { CANON_KNOWN_TAGS, CANON_SELF_SIZED_TAGS } from './canon-tags.js';
import { mnReaders } from './readers.js';

/** @typedef {import('./readers.js').TiffContext} TiffContext */
/** @typedef {import('./readers.js').ExifResult} ExifResult */
/** @typedef {{tag: number, type: number, count: number, e2: number}} CanonEntry */
/** @typedef {{ifd: number, le: boolean, bases: number[]}} Candidate */

const MAX_REL = 16;
const MAX_ENTRIES = 250;
const MAX_COUNT = 100000;
const MIN_SCORE = 8;
const MIN_KNOWN = 2;
const MAX_IFDS = 4;
const MAX_AF_VALUES = 20000;
const MIN_AF_VALUES = 6;
const MAX_FALLBACK_POINTS = 6000;
const MAX_OWNER_BYTES = 128;
const TAG_OWNER = 0x0009;
const TAG_MODEL = 0x0006;
const TAG_LENS_MODEL = 0x0095;
const TAG_AF_INFO = 0x0012;
const TAG_AF_INFO2 = 0x0026;
const AF_TAGS = [TAG_AF_INFO, TAG_AF_INFO2, 0x003C];
const TYPE_BYTE = 1;
const TYPE_ASCII = 2;
const TYPE_SHORT = 3;
const TYPE_UNDEFINED = 7;

const typeSize = (type) => (type >= 1 && type <= 12 ? TIFF_UNIT_SIZES[type] : 0);
const uniq = (list) => [...new Set(list)];

/** The number of 16-bit values an AF entry holds, or 0 when its type holds none. */
function afValueCount(type, count) {
  if (type === TYPE_SHORT) return count;
  if (type === TYPE_UNDEFINED || type === TYPE_BYTE) return Math.floor(count / 2);
  return 0;
}

/**
 * Compacts, every model without "EOS" in its name, count AF y downwards and keep a primary
 * index where EOS bodies keep a selection mask.
 */
const isCompact = (out) => typeof out.model === 'string' && !out.model.includes('EOS');

/** The first AF record of a tag: present, not decoded. */
const tagPresent = (tag) => ({ tag: afTagName(tag), num: null, valid: null, hasCoords: false });

/** The header record of an array the layouts do not read: its size word, point count and valid count. */
function sizeWordFallback(tag, vals) {
  if ((vals[0] & 0xFFFF) === 2 * vals.length && vals[2] >= 1 && vals[2] <= MAX_FALLBACK_POINTS) {
    return { tag: afTagName(tag), num: vals[2], valid: vals[3], hasCoords: false };
  }
  return null;
}

/** The shared bounded reads over the buffer of one TIFF pass or CR3 box, with the Canon scan. */
function canonReaders(block) {
  const { v } = block;
  const { fits, u16, u32 } = mnReaders(block);

  /** Up to n signed 16-bit values from pos, stopping at the buffer's end. */
  function int16s(pos, n, le) {
    const vals = [];
    for (let i = 0; i < n && fits(pos + 2 * i, 2); i++) vals.push(v.getInt16(pos + 2 * i, le));
    return vals;
  }

  /**
   * Scores the IFD at ifd as a Canon directory, or null when it cannot be one.
   * @returns {?{score: number, known: number, entries: CanonEntry[], cnt: number}}
   */
  function scanIfd(ifd, le, bases) {
    const cnt = u16(ifd, le);
    if (cnt === null || cnt < 1 || cnt > MAX_ENTRIES || !fits(ifd + 2, 12 * cnt)) return null;
    let score = 0;
    let known = 0;
    const entries = [];
    for (let i = 0; i < cnt; i++) {
      const e2 = ifd + 2 + 12 * i;
      const tag = v.getUint16(e2, le);
      const type = v.getUint16(e2 + 2, le);
      const count = v.getUint32(e2 + 4, le);
      entries.push({ tag, type, count, e2 });
      if (CANON_KNOWN_TAGS.has(tag)) {
        score += 3;
        known++;
      }
      if (type < 1 || type > 12 || count >= MAX_COUNT) {
        score -= 3;
        continue;
      }
      score++;
      if (typeSize(type) * count > 4) {
        const off = v.getUint32(e2 + 8, le);
        score += bases.some((b) => fits(b + off, 4)) ? 1 : -2;
      }
    }
    return { score, known, entries, cnt };
  }

  return { fits, u16, u32, int16s, scanIfd };
}

/** The readings of the maker note at mOff, in the order they are tried. */
function candidates(rd, mOff, tiffStart, le) {
  /** @type {Candidate[]} */
  const list = [];
  for (let rel = 0; rel <= MAX_REL; rel++) {
    list.push({ ifd: mOff + rel, le, bases: [mOff, tiffStart] }, { ifd: mOff + rel, le: !le, bases: [mOff, tiffStart] });
  }
  const at = mOff + 8;
  const order = rd.fits(mOff, 16) ? rd.u16(at, false) : null;
  if (order === 0x4949 || order === 0x4D4D) {
    const hle = order === 0x4949;
    if (rd.u16(at + 2, hle) === 42) list.push({ ifd: at + rd.u32(at + 4, hle), le: hle, bases: [at, mOff, tiffStart] });
  }
  return list;
}

/** The entries of the IFD chain from the best reading; the first occurrence of a tag wins. */
function collectChain(rd, best, sle, basesAll) {
  /** @type {CanonEntry[]} */
  const collected = [];
  const seen = new Set();
  let ifd = best.ifd;
  let scan = best.scan;
  for (let hop = 0; hop < MAX_IFDS && scan; hop++) {
    for (const en of scan.entries) {
      if (seen.has(en.tag)) continue;
      seen.add(en.tag);
      collected.push(en);
    }
    const next = rd.u32(ifd + 2 + 12 * scan.cnt, sle);
    if (!next || hop + 1 === MAX_IFDS) break;
    const current = ifd;
    const hopTo = basesAll.map((b) => b + next).filter((pos) => pos !== current)
      .map((pos) => ({ pos, scan: rd.scanIfd(pos, sle, basesAll) })).find((r) => r.scan);
    if (!hopTo) break;
    ifd = hopTo.pos;
    scan = hopTo.scan;
  }
  return collected;
}

/** The value base that the arrays' own length words confirm; the TIFF start when none does. */
function chooseBase(rd, entries, sle, baseList) {
  let best = baseList[0];
  let bestHits = -1;
  for (const base of baseList) {
    let hits = 0;
    for (const en of entries) {
      const bytes = 2 * en.count;
      if (!CANON_SELF_SIZED_TAGS.has(en.tag) || en.type !== TYPE_SHORT || bytes <= 4) continue;
      if (rd.u16(base + rd.u32(en.e2 + 8, sle), sle) === bytes) hits++;
    }
    if (hits > bestHits) {
      best = base;
      bestHits = hits;
    }
  }
  return best;
}

/**
 * The base of a note that moved: a Canon note ends with "II*\0" (or "MM\0*") and the
 * offset from the TIFF start at which it was written, which an Exif editor may since
 * have changed (Canon_EOS_REBEL_T3i.jpg).
 */
function footerBase(rd, mOff, count, tiffStart) {
  const at = mOff + count - 8;
  if (count < 16 || !rd.fits(at, 8)) return [];
  const order = rd.u16(at, false);
  if (order !== 0x4949 && order !== 0x4D4D) return [];
  const le = order === 0x4949;
  if (rd.u16(at + 2, le) !== 42) return [];
  const written = rd.u32(at + 4, le);
  return written === mOff - tiffStart ? [] : [mOff - written];
}

/** Printable text of up to count bytes at pos, ending at the first 0; null when it does not read. */
function printableAt(bytes, pos, count) {
  if (!fitsIn(bytes.length, pos, 1)) return null;
  let s = '';
  for (let i = pos; i < Math.min(pos + count, bytes.length) && bytes[i] !== 0; i++) {
    if (bytes[i] < 32 || bytes[i] > 126) return null;
    s += String.fromCharCode(bytes[i]);
  }
  return s.trim() || null;
}

function readOwner(rd, bytes, entries, sle, afBases) {
  for (const en of entries) {
    if (en.tag !== TAG_OWNER || en.type !== TYPE_ASCII || en.count < 1 || en.count > MAX_OWNER_BYTES) continue;
    const positions = en.count <= 4 ? [en.e2 + 8] : afBases.map((b) => b + rd.u32(en.e2 + 8, sle));
    for (const pos of positions) {
      const owner = printableAt(bytes, pos, en.count);
      if (owner) return owner;
    }
  }
  return null;
}

/**
 * Decodes one AF entry at its possible positions and byte orders into out.
 * @returns {boolean} true when a result with displayable points ends the reading
 */
function readAfEntry(rd, out, en, sle, afBases) {
  if (!out.afInfo) out.afInfo = tagPresent(en.tag);
  const n = afValueCount(en.type, en.count);
  if (n === 0 || n > MAX_AF_VALUES) return false;
  let positions;
  if (typeSize(en.type) * en.count <= 4) positions = [en.e2 + 8];
  else {
    const off = rd.u32(en.e2 + 8, sle);
    positions = afBases.map((b) => b + off);
    if (en.tag === TAG_AF_INFO2 && en.type === TYPE_SHORT) {
      const confirmed = positions.filter((pos) => rd.u16(pos, sle) === 2 * en.count);
      if (confirmed.length > 0) positions = confirmed;
    }
  }
  let fallback = null;
  for (const pos of positions) {
    if (!rd.fits(pos, 2)) continue;
    for (const le of [sle, !sle]) {
      const vals = rd.int16s(pos, n, le);
      if (vals.length < MIN_AF_VALUES) continue;
      const r = decodeAfAny(vals, en.tag, out.orientation || 1, isCompact(out));
      if (r && r.display.length > 0) {
        out.af = r;
        out.afInfo = r.info;
        return true;
      }
      if (r) {
        if (!out.af) out.af = r;
        out.afInfo = r.info;
        return false;
      }
      if (!fallback) fallback = sizeWordFallback(en.tag, vals) || countFallback(en.tag, vals);
    }
  }
  if (fallback) out.afInfo = fallback;
  return false;
}

/** The header record of an array whose first value is its point count. */
function countFallback(tag, vals) {
  if (!(vals[0] >= 1 && vals[0] <= MAX_FALLBACK_POINTS)) return null;
  return { tag: afTagName(tag), num: vals[0], valid: tag === TAG_AF_INFO ? null : vals[1], hasCoords: false };
}

/** Reads the Canon MakerNote entry at entryPos of a TIFF's Exif directory. */
export function parseCanonMN(entryPos, /** @type {TiffContext} */ tiff) {
  const { bytes, tiffStart, le, out } = tiff;
  const rd = canonReaders(tiff);
  const count = rd.u32(entryPos + 4, le);
  if (count === null) return;
  out.makerNote = true;
  out.mnSize = count;
  const mOff = count <= 4 ? entryPos + 8 : tiffStart + rd.u32(entryPos + 8, le);
  if (!rd.fits(mOff, 8)) return;

  let best = null;
  for (const c of candidates(rd, mOff, tiffStart, le)) {
    const scan = rd.scanIfd(c.ifd, c.le, c.bases);
    if (scan && (!best || scan.score > best.scan.score)) best = { ...c, scan };
  }
  if (!best || best.scan.score < MIN_SCORE || best.scan.known < MIN_KNOWN) return;
  const sle = best.le;
  const basesAll = uniq([...best.bases, mOff, tiffStart]);
  const entries = collectChain(rd, best, sle, basesAll);
  out.mnTags = entries.map(({ tag, type, count: n }) => ({ tag, type, count: n }));

  const baseList = uniq([tiffStart, mOff, ...basesAll, ...footerBase(rd, mOff, count, tiffStart)]);
  const chosen = chooseBase(rd, entries, sle, baseList);
  const afBases = [chosen, ...baseList.filter((b) => b !== chosen)];
  const owner = readOwner(rd, bytes, entries, sle, afBases);
  if (owner) out.mnOwner = owner;
  for (const en of entries) {
    if (AF_TAGS.includes(en.tag) && readAfEntry(rd, out, en, sle, afBases)) return;
  }
}

/**
 * Reads the maker-note block CMT3 of a CR3 file: its tags, owner, model, lens
 * model and AF arrays; a later AF entry replaces what an earlier one set.
 * @param {import('./readers.js').CmtContext} ctx
 * @param {ExifResult} out
 * @param {import('./readers.js').CmtEntries} entries the CR3 reader's walk over the block
 */
export function parseCanonCmt3(ctx, out, { eachEntry, asString }) {
  const rd = canonReaders({ ...ctx, out });
  const standardModel = out.model != null;
  const standardLens = out.lens != null;
  const tags = [];
  eachEntry(ctx, (tag, ev) => {
    tags.push({ tag, type: ev.type, count: ev.count });
    if (ev.type === TYPE_ASCII && [TAG_OWNER, TAG_MODEL, TAG_LENS_MODEL].includes(tag)) {
      const text = asString(ctx, ev);
      if (!text) return;
      if (tag === TAG_OWNER) out.mnOwner = text;
      else if (tag === TAG_MODEL && !standardModel) out.model = text;
      else if (tag === TAG_LENS_MODEL && !standardLens) out.lens = text;
    } else if (AF_TAGS.includes(tag)) {
      readCmt3Af(rd, ctx, out, tag, ev);
    }
  });
  if (tags.length > 0) out.mnTags = tags;
}

function readCmt3Af(rd, ctx, out, tag, ev) {
  if (!out.afInfo) out.afInfo = tagPresent(tag);
  const n = afValueCount(ev.type, ev.count);
  if (n === 0 || n > MAX_AF_VALUES || !rd.fits(ev.voff, 2)) return;
  const vals = rd.int16s(ev.voff, n, ctx.le);
  if (vals.length < MIN_AF_VALUES) return;
  const r = decodeAfAny(vals, tag, out.orientation || 1, isCompact(out));
  if (r) {
    if (r.display.length > 0 || !out.af) out.af = r;
    out.afInfo = r.info;
    return;
  }
  const fallback = sizeWordFallback(tag, vals);
  if (fallback) out.afInfo = fallback;
}
