// Image metadata reader: the standard EXIF fields of JPEG, TIFF-type RAW, CR3 and RAF files.
//
// TIFF   [0] "II" little-endian, anything else big-endian  [2] 42  [4] u32 offset of IFD0
//        offsets count from the TIFF header; IFD0 points to the Exif (0x8769) and GPS (0x8825)
//        directories; the next-directory link (IFD1, the thumbnail) is never followed
// IFD    u16 count, then count × 12-byte entries: u16 tag, u16 type, u32 count, 4 bytes that
//        hold the value when it fits, else its offset
// JPEG   FF D8, then segments: FF xx, u16 length (counting itself), payload;
//        APP1 (FF E1) "Exif\0\0" + TIFF; SOF0/SOF2 hold the frame size; FF DA ends the walk
// CR3    boxes: u32 size, 4-character type, [u64 size when size is 1], payload;
//        CMT1 (IFD0), CMT2 (Exif), CMT3 (Canon maker note), CMT4 (GPS) each hold a whole TIFF
// RAF    "FUJIFILM" ...; [84] u32 BE offset of the embedded JPEG; [92] u32 BE offset of the CFA header
//
// Every read is bounded by the buffer: a value that runs past it is missing, never an exception,
// and a value that is missing never replaces one already read. Work on one buffer is limited by a
// budget, so a crafted file cannot keep the page busy.

/** @typedef {{left: number}} ParseWork bytes a parse of one buffer may still touch */

const WORK_LIMIT = 32 * 1024 * 1024; // bytes; far above what any real file needs
const JPEG_HEAD_BYTES = 262144;
const CR3_HEAD_BYTES = 2097152;
const RAW_HEAD_BYTES = 4194304;
/** The most the whole-file pass reads, from the start: a sparse or huge file must not fill the memory. */
const WHOLE_PASS_MAX_BYTES = 134217728;

// Unit size in bytes per TIFF type (index = type 1..12); type 0 and types above 12 count 1 byte.
const TIFF_UNIT_SIZES = [1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8];
const TIFF_ASCII = 2;

const IFD0_FIELDS = {
  0x010F: 'make', 0x0110: 'model', 0x0112: 'orientation', 0x0132: 'datetime',
  0x013B: 'artist', 0x8298: 'copyright',
};
const EXIF_FIELDS = {
  0x9003: 'datetime', 0x829A: 'exposure', 0x829D: 'fnumber', 0x8827: 'iso', 0x920A: 'focal',
  0xA405: 'focal35', 0xA002: 'px', 0xA003: 'py', 0xA434: 'lens', 0xA430: 'ownerName',
};
const TAG_EXIF_IFD = 0x8769;
const TAG_GPS_IFD = 0x8825;
const TAG_MAKER_NOTE = 0x927C;
const GPS_LAT_REF = 1, GPS_LAT = 2, GPS_LON_REF = 3, GPS_LON = 4;

/** @returns {ParseWork} */
function newParseWork() {
  return { left: WORK_LIMIT };
}

/** Takes n bytes from the budget; false once it is spent. */
function spendWork(work, n) {
  work.left -= n;
  return work.left >= 0;
}

/** @returns {Uint8Array} a view (no copy) of an ArrayBuffer or typed array */
function asBytes(buf) {
  if (buf instanceof Uint8Array) return buf;
  if (ArrayBuffer.isView(buf)) return new Uint8Array(buf.buffer, buf.byteOffset, buf.byteLength);
  return new Uint8Array(buf);
}

function viewOf(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function fitsIn(length, pos, n) {
  return Number.isInteger(pos) && pos >= 0 && pos + n <= length;
}

/**
 * Text rule: one character per byte up to the first NUL or `count` bytes, trimmed.
 * Null when the buffer (or the work budget) ends before either.
 */
function readText(bytes, pos, count, work) {
  if (!Number.isInteger(pos) || pos < 0) return null;
  const end = pos + count;
  const avail = Math.min(end, bytes.length, pos + Math.max(work.left, 0));
  const nul = pos < avail ? bytes.subarray(pos, avail).indexOf(0) : -1;
  const stop = nul >= 0 ? pos + nul : avail;
  if (!spendWork(work, stop - pos + 1) || (nul < 0 && avail < end)) return null;
  let s = '';
  for (let p = pos; p < stop; p += 8192) {
    s += String.fromCharCode.apply(null, bytes.subarray(p, Math.min(stop, p + 8192)));
  }
  return s.trim();
}

/** Runs a maker-note hook; a failing reader leaves what the standard tags gave. */
function runMakerNoteHook(hook) {
  try {
    hook();
  } catch (e) {
    // the standard fields stand without the maker-note results
  }
}

/**
 * What a maker-note reader sees of the TIFF pass that calls it; positions are absolute in `v`.
 * @typedef {object} TiffContext
 * @property {DataView} v the whole buffer
 * @property {Uint8Array} bytes the same bytes
 * @property {number} tiffStart position of the TIFF header
 * @property {boolean} le true for "II"
 * @property {function(number): ?number} u16 unsigned, in the TIFF's byte order; null past the end
 * @property {function(number): ?number} u32
 * @property {function(number): ?number} rat unsigned rational, 0 for a zero denominator
 * @property {function(number): ?number} rats signed rational
 * @property {function(number, number): number} valSize bytes of a value (type, count)
 * @property {function(number): *} readVal value of the 12-byte entry at a position
 * @property {function(number, function(number, number))} readIFD visits (tag, entryPos) of the directory at tiffStart + offset
 * @property {object} out the ExifResult being filled
 */

/**
 * Reads the TIFF structure at `tiffStart` of `v` into `out` (and returns it).
 * @param {DataView} v the whole buffer, addressed by absolute position
 * @param {number} tiffStart absolute position of the TIFF header
 * @param {object} out the ExifResult being filled
 * @param {ParseWork} [work] budget shared with the enclosing parse
 */
function parseTiff(v, tiffStart, out, work = newParseWork()) {
  const len = v.byteLength;
  if (!fitsIn(len, tiffStart, 8)) return out;
  const bytes = new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  const le = v.getUint16(tiffStart) === 0x4949;
  const fits = (pos, n) => fitsIn(len, pos, n);
  const u16 = (pos) => (fits(pos, 2) ? v.getUint16(pos, le) : null);
  const u32 = (pos) => (fits(pos, 4) ? v.getUint32(pos, le) : null);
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

  function readIFD(offset, visitor) {
    if (!(offset > 0)) return;
    const dir = tiffStart + offset;
    if (dir + 2 > len) return;
    const count = u16(dir);
    for (let i = 0; i < count; i++) {
      const entryPos = dir + 2 + 12 * i;
      if (entryPos + 12 > len || !spendWork(work, 12)) return;
      visitor(u16(entryPos), entryPos);
    }
  }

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

  const tiff = { v, bytes, tiffStart, le, u16, u32, rat, rats, valSize, readVal, readIFD, out };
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
      runMakerNoteHook(() => {
        if (isCanonMake(out.make)) parseCanonMN(entryPos, tiff);
        else parseOtherMN(entryPos, tiff);
      });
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

  runMakerNoteHook(() => finalizeMnAf(tiff));
  // Only coordinates read by this call get their sign, so a second Exif segment cannot flip them back.
  applyGpsSigns(out, readNow);
  return out;
}

function hasCoordinates(r) {
  return typeof r.lat === 'number' && typeof r.lon === 'number';
}

/** "S" negates the latitude, "W" the longitude, when both coordinates are present. */
function applyGpsSigns(out, unsigned = { lat: true, lon: true }) {
  if (!hasCoordinates(out)) return;
  if (unsigned.lat && out.latRef === 'S') out.lat = -out.lat;
  if (unsigned.lon && out.lonRef === 'W') out.lon = -out.lon;
}

/**
 * Reads the first bytes of a JPEG: frame size and every APP1 "Exif" segment.
 * @param {ArrayBuffer|Uint8Array} buf
 * @param {ParseWork} [work]
 * @returns {object} ExifResult
 */
function parseExifBuffer(buf, work = newParseWork()) {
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
      parseTiff(v, p + 10, out, work);
    } else if (marker === 0xFFDA) {
      break;
    }
    p += 2 + length;
  }
  return out;
}

// ---- CR3 boxes ----

const CMT_NAMES = ['CMT1', 'CMT2', 'CMT3', 'CMT4'];
const CR3_CONTAINERS = ['moov', 'trak', 'mdia', 'minf'];
const CR3_MAX_DEPTH = 4;

function fourCC(bytes, pos) {
  return String.fromCharCode(bytes[pos], bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]);
}

/** @returns {Object<string, {start: number, end: number}>} payloads of the CMT boxes found */
function findCmtBoxes(buf) {
  const bytes = asBytes(buf);
  const v = viewOf(bytes);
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

// ---- CMT block reader ----

/**
 * @typedef {{bytes: Uint8Array, v: DataView, le: boolean, tiffStart: number, ifdOff: number,
 *   work: ParseWork}} CmtContext
 * @typedef {{type: number, count: number, size: number, voff: number}} EntryValue
 */

/** @returns {CmtContext|null} the block's TIFF header, when it is a valid one */
function readBox(bytes, box, work = newParseWork()) {
  if (!box || box.end - box.start < 8 || !fitsIn(bytes.length, box.start, 8)) return null;
  const v = viewOf(bytes);
  const order = v.getUint16(box.start);
  if (order !== 0x4949 && order !== 0x4D4D) return null;
  const le = order === 0x4949;
  if (v.getUint16(box.start + 2, le) !== 42) return null;
  return { bytes, v, le, tiffStart: box.start, ifdOff: v.getUint32(box.start + 4, le), work };
}

function cmtU16(ctx, pos) {
  return fitsIn(ctx.bytes.length, pos, 2) ? ctx.v.getUint16(pos, ctx.le) : null;
}

function cmtU32(ctx, pos) {
  return fitsIn(ctx.bytes.length, pos, 4) ? ctx.v.getUint32(pos, ctx.le) : null;
}

/** @returns {EntryValue} for the 12-byte entry at entryPos (which eachEntry has bounds-tested) */
function entryValue(ctx, entryPos) {
  const type = cmtU16(ctx, entryPos + 2);
  const count = cmtU32(ctx, entryPos + 4);
  const size = (type <= 12 ? TIFF_UNIT_SIZES[type] : 1) * count;
  const voff = size <= 4 ? entryPos + 8 : ctx.tiffStart + cmtU32(ctx, entryPos + 8);
  return { type, count, size, voff };
}

function asString(ctx, ev) {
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
const CMT_MAX_ENTRIES = 400;

/** Calls visitor(tag, ev, entryPos) for the entries of the block's first directory and the Exif and GPS directories it points to. */
function eachEntry(ctx, visitor) {
  const len = ctx.bytes.length;
  const queue = [ctx.ifdOff];
  const seen = new Set();
  for (let taken = 0; taken < CMT_MAX_DIRS && queue.length > 0; taken++) {
    const offset = queue.shift();
    if (!(offset > 0) || seen.has(offset)) continue;
    seen.add(offset);
    const dir = ctx.tiffStart + offset;
    const count = cmtU16(ctx, dir);
    if (count === null || count < 1 || count > CMT_MAX_ENTRIES) continue;
    for (let i = 0; i < count; i++) {
      const entryPos = dir + 2 + 12 * i;
      if (entryPos + 12 > len) break;
      const tag = cmtU16(ctx, entryPos);
      const ev = entryValue(ctx, entryPos);
      if ((tag === TAG_EXIF_IFD || tag === TAG_GPS_IFD) && ev.type === 4) {
        const next = cmtU32(ctx, entryPos + 8);
        if (next) queue.push(next);
      }
      visitor(tag, ev, entryPos);
    }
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

/** @returns {object} ExifResult of a CR3 buffer */
function parseCr3Buffer(buf) {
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
    if (out.make == null || isCanonMake(out.make)) runMakerNoteHook(() => parseCanonCmt3(mn, out));
  }
  applyGpsSigns(out);
  return out;
}

// ---- TIFF-type RAW search ----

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
 * @returns {object} ExifResult
 */
function parseTiffRawBuffer(buf) {
  const bytes = asBytes(buf);
  const v = viewOf(bytes);
  const len = bytes.length;
  const work = newParseWork();
  let best = {};
  let bestScore = -1;
  let donor = null;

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

  if (!hasAfPoints(best) && donor && donor !== best && makesCompatible(best.make, donor.make)) {
    best.af = donor.af;
    best.afInfo = donor.afInfo;
    if (best.pentaxAfCode == null && donor.pentaxAfCode != null) best.pentaxAfCode = donor.pentaxAfCode;
  }
  return best;
}

// ---- completeness score and cache ----

function isFilled(x) {
  return x != null && x !== '' && x !== 0 && x !== false && !Number.isNaN(x);
}

/** @returns {number} -1 for a missing record, else 0..13 */
function exifScore(r) {
  if (!r) return -1;
  let score = 0;
  if (isFilled(r.make)) score += 2;
  if (isFilled(r.model)) score += 2;
  if (isFilled(r.datetime)) score += 2;
  if (r.lat != null && r.lon != null) score += 2;
  if (isFilled(r.focal)) score += 1;
  if (isFilled(r.iso)) score += 1;
  if (isFilled(r.lens)) score += 1;
  if (isFilled(r.px) && isFilled(r.py)) score += 1;
  if (isFilled(r.makerNote)) score += 1;
  return score;
}

/** Cache key → ExifResult, for the life of the loaded folder. */
let exifCache = new Map();

/** A JPEG's cache key: its name immediately followed by its size. */
function jpegCacheKey(file) {
  return `${file.name}${file.size}`;
}

/** Drops a removed photo's entries under every key form it can have. */
function dropExifEntries(item) {
  if (item.jpg) exifCache.delete(jpegCacheKey(item.jpg));
  for (const prefix of ['cr3:', 'raw:', 'prev:']) exifCache.delete(prefix + item.key);
}

function rawCachePrefix(file) {
  return /\.cr3$/i.test(file && file.name || '') ? 'cr3:' : 'raw:';
}

function rawCr3File(item) {
  const raw = (item.raws || []).find((r) => extOf(r.name) === 'cr3');
  return raw ? raw.file : null;
}

function primaryRawFile(item) {
  if (!item.raws || item.raws.length === 0) return null;
  return rawCr3File(item) || item.raws[0].file;
}

function metadataKind(file, key) {
  if (key.startsWith('prev:')) return 'jpeg';
  const name = typeof file.name === 'string' ? file.name : '';
  if (key.startsWith('cr3:') || /\.cr3$/i.test(name)) return 'cr3';
  if (key.startsWith('raw:') || RAW_EXT.includes(extOf(name))) return 'raw';
  return 'jpeg';
}

async function readFileHead(file, end) {
  return new Uint8Array(await file.slice(0, end).arrayBuffer());
}

async function readCr3Metadata(file) {
  const head = parseCr3Buffer(await readFileHead(file, CR3_HEAD_BYTES));
  if (head._cmt3 || file.size <= CR3_HEAD_BYTES) return head;
  return parseCr3Buffer(await readFileHead(file, Math.min(file.size, WHOLE_PASS_MAX_BYTES)));
}

async function readRawMetadata(file) {
  const head = parseTiffRawBuffer(await readFileHead(file, RAW_HEAD_BYTES));
  const headScore = exifScore(head);
  if (headScore >= 3 || file.size <= RAW_HEAD_BYTES) return head;
  try {
    const whole = parseTiffRawBuffer(await readFileHead(file, Math.min(file.size, WHOLE_PASS_MAX_BYTES)));
    return exifScore(whole) > headScore ? whole : head;
  } catch (e) {
    return head;
  }
}

/**
 * The metadata of one file, read once per key; never rejects.
 * @param {Blob} file
 * @param {string} [keyOverride] "cr3:", "raw:" or "prev:" + photo key; absent for a JPEG
 * @returns {Promise<object>} ExifResult
 */
async function parseExif(file, keyOverride) {
  const key = keyOverride || jpegCacheKey(file);
  if (exifCache.has(key)) return exifCache.get(key);
  try {
    const kind = metadataKind(file, key);
    let result;
    if (kind === 'cr3') result = await readCr3Metadata(file);
    else if (kind === 'raw') result = await readRawMetadata(file);
    else result = parseExifBuffer(await readFileHead(file, JPEG_HEAD_BYTES));
    exifCache.set(key, result);
    return result;
  } catch (e) {
    return {};
  }
}

// ---- display helpers ----

const EXIF_DATE_RE = /^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2}):(\d{2})/;
const EXIF_DATE_MINUTES_RE = /^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2})/;

const roundTenth = (x) => Math.round(x * 10) / 10;

/** Exposure time in seconds as 1/250秒 or 2秒; null when 0 or missing. */
function fmtExp(x) {
  if (typeof x !== 'number' || !Number.isFinite(x) || x === 0) return null;
  if (x >= 1) return `${roundTenth(x)}秒`;
  return `1/${Math.round(1 / x)}秒`;
}

/** 2024:05:01 09:15:30 → 2024/05/01 09:15; other text unchanged; null when empty. */
function fmtDate(s) {
  if (typeof s !== 'string' || s === '') return null;
  const m = EXIF_DATE_MINUTES_RE.exec(s);
  return m ? `${m[1]}/${m[2]}/${m[3]} ${m[4]}:${m[5]}` : s;
}

/** EXIF date as local-time milliseconds; 0 when missing or malformed. */
function parseDateMs(s) {
  if (typeof s !== 'string') return 0;
  const m = EXIF_DATE_RE.exec(s);
  if (!m) return 0;
  const [y, mo, d, h, mi, sec] = m.slice(1).map(Number);
  return new Date(y, mo - 1, d, h, mi, sec).getTime();
}

/** Sets item.fullW/fullH, the full size in display orientation. */
function setFullDims(item, result) {
  const w = result.imgW || result.px;
  const h = result.imgH || result.py;
  if (!w || !h) return;
  // orientations 5 to 8 are stored transposed
  const transposed = result.orientation >= 5 && result.orientation <= 8;
  item.fullW = transposed ? h : w;
  item.fullH = transposed ? w : h;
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
function exifLines(item, result, natW, natH) {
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
