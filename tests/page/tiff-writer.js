'use strict';
// Byte-fixture builders for the metadata reader tests: TIFF structures, JPEG segments,
// CR3 boxes, RAF headers, and file objects that count the bytes read from them.
const { Blob } = require('node:buffer');

const UNIT_SIZES = { 1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8 };
const TYPE = { BYTE: 1, ASCII: 2, SHORT: 3, LONG: 4, RATIONAL: 5, UNDEFINED: 7, SLONG: 9, SRATIONAL: 10, FLOAT: 11 };

function writer(le) {
  return {
    u16: (n) => { const b = Buffer.alloc(2); le ? b.writeUInt16LE(n) : b.writeUInt16BE(n); return b; },
    u32: (n) => { const b = Buffer.alloc(4); le ? b.writeUInt32LE(n >>> 0) : b.writeUInt32BE(n >>> 0); return b; },
    i32: (n) => { const b = Buffer.alloc(4); le ? b.writeInt32LE(n) : b.writeInt32BE(n); return b; },
  };
}

/** Value bytes and count of an entry {tag, type, value | raw, count?, noNul?}. */
function encodeValue(entry, le) {
  const w = writer(le);
  if (entry.raw) return { data: entry.raw, count: entry.count ?? entry.raw.length / UNIT_SIZES[entry.type] };
  const values = Array.isArray(entry.value) && !(entry.type === 5 || entry.type === 10) ? entry.value
    : [entry.value];
  let data;
  switch (entry.type) {
    case TYPE.ASCII: {
      data = Buffer.from(entry.value + (entry.noNul ? '' : '\0'), 'latin1');
      break;
    }
    case TYPE.BYTE: case TYPE.UNDEFINED: data = Buffer.from(values); break;
    case TYPE.SHORT: data = Buffer.concat(values.map(w.u16)); break;
    case TYPE.LONG: data = Buffer.concat(values.map(w.u32)); break;
    case TYPE.SLONG: data = Buffer.concat(values.map(w.i32)); break;
    case TYPE.RATIONAL: case TYPE.SRATIONAL: {
      const pairs = Array.isArray(entry.value[0]) ? entry.value : [entry.value];
      const put = entry.type === TYPE.RATIONAL ? w.u32 : w.i32;
      data = Buffer.concat(pairs.flatMap(([num, den]) => [put(num), put(den)]));
      break;
    }
    default: throw new Error(`no encoder for type ${entry.type}`);
  }
  return { data, count: entry.count ?? data.length / UNIT_SIZES[entry.type] };
}

/**
 * A TIFF: header, IFD0, the Exif and GPS directories (pointers added to IFD0), then the values
 * that do not fit in their entries. An entry with `offset` writes that number into its value
 * field and no data; `nextIfd` sets IFD0's next-directory link.
 */
function buildTiff({ le = true, ifd0 = [], exif = null, gps = null, nextIfd = 0, magic = 42 } = {}) {
  const w = writer(le);
  const dirs = [ifd0.slice()];
  if (exif) dirs.push(exif);
  if (gps) dirs.push(gps);
  const dirSize = (entries) => 2 + 12 * entries.length + 4;
  const pointers = [];
  if (exif) pointers.push({ tag: 0x8769, type: TYPE.LONG, dir: 1 });
  if (gps) pointers.push({ tag: 0x8825, type: TYPE.LONG, dir: exif ? 2 : 1 });
  dirs[0].push(...pointers);
  const offsets = [];
  let pos = 8;
  for (const d of dirs) {
    offsets.push(pos);
    pos += dirSize(d);
  }
  const data = [];
  const out = [Buffer.from(le ? 'II' : 'MM', 'latin1'), w.u16(magic), w.u32(offsets[0])];
  dirs.forEach((entries, di) => {
    out.push(w.u16(entries.length));
    for (const e of entries) {
      let count = e.count ?? 1;
      let field = Buffer.alloc(4);
      if (e.dir !== undefined) {
        field = w.u32(offsets[e.dir]);
      } else if (e.offset !== undefined) {
        field = w.u32(e.offset);
      } else {
        const enc = encodeValue(e, le);
        count = enc.count;
        if (enc.data.length <= 4) {
          enc.data.copy(field);
        } else {
          field = w.u32(pos);
          data.push(enc.data);
          pos += enc.data.length;
        }
      }
      out.push(w.u16(e.tag), w.u16(e.type), w.u32(count), field);
    }
    out.push(w.u32(di === 0 ? nextIfd : 0));
  });
  return Buffer.concat([...out, ...data]);
}

/** GPS degrees, minutes, seconds as three rationals. */
function dms(deg, min, sec, secDen = 100) {
  return { type: TYPE.RATIONAL, value: [[deg, 1], [min, 1], [Math.round(sec * secDen), secDen]] };
}

function segment(marker, payload) {
  const head = Buffer.from([0xFF, marker, 0, 0]);
  head.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([head, payload]);
}

function sofPayload(w, h) {
  const p = Buffer.alloc(15);
  p[0] = 8;
  p.writeUInt16BE(h, 1);
  p.writeUInt16BE(w, 3);
  p[5] = 3;
  return p;
}

/** A JPEG head: SOI, APP1 Exif segments, a frame header, the start of scan and a little data. */
function buildJpeg({ tiffs = [], sof = null, before = [] } = {}) {
  const parts = [Buffer.from([0xFF, 0xD8]), ...before];
  for (const t of tiffs) parts.push(segment(0xE1, Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), t])));
  if (sof) parts.push(segment(sof.marker ?? 0xC0, sofPayload(sof.w, sof.h)));
  parts.push(segment(0xDA, Buffer.alloc(10)), Buffer.alloc(32, 0x55), Buffer.from([0xFF, 0xD9]));
  return Buffer.concat(parts);
}

function box(type, ...children) {
  const payload = Buffer.concat(children);
  const head = Buffer.alloc(8);
  head.writeUInt32BE(payload.length + 8);
  head.write(type, 4, 'latin1');
  return Buffer.concat([head, payload]);
}

/** A box with the 64-bit size form; `high` sets the size's upper 32 bits. */
function box64(type, payload, high = 0) {
  const head = Buffer.alloc(16);
  head.writeUInt32BE(1);
  head.write(type, 4, 'latin1');
  head.writeUInt32BE(high, 8);
  head.writeUInt32BE(payload.length + 16, 12);
  return Buffer.concat([head, payload]);
}

/** A box whose size field says 0: it runs to the end of its range. */
function box0(type, payload) {
  const head = Buffer.alloc(8);
  head.write(type, 4, 'latin1');
  return Buffer.concat([head, payload]);
}

function uuidBox(...children) {
  return box('uuid', Buffer.alloc(16, 0x85), ...children);
}

/** A RAF file: the "FUJIFILM" header with the JPEG offset at 84 and the CFA header offset at 92. */
function buildRaf({ jpeg = Buffer.alloc(0), cfa = Buffer.alloc(0) } = {}) {
  const head = Buffer.alloc(160);
  head.write('FUJIFILMCCD-RAW 0201FF383501', 0, 'latin1');
  head.writeUInt32BE(160, 84);
  head.writeUInt32BE(jpeg.length, 88);
  head.writeUInt32BE(160 + jpeg.length, 92);
  head.writeUInt32BE(cfa.length, 96);
  return Buffer.concat([head, jpeg, cfa]);
}

/** A File-like object over bytes that records every slice read from it. */
function countingFile(name, bytes) {
  const blob = new Blob([bytes]);
  const file = {
    name,
    size: bytes.length,
    reads: [],
    slice(start, end) {
      file.reads.push([start, end]);
      return blob.slice(start, end);
    },
  };
  return file;
}

const u16 = (n, le = true) => writer(le).u16(n);
const u32 = (n, le = true) => writer(le).u32(n);

/**
 * A little-endian TIFF whose Exif IFD holds the maker note `note`: bytes, or a function of the
 * note's own position (tiffStart is 0), for values that count from the TIFF header.
 */
function withNote(make, note, { px = 6000, py = 4000, orientation = 1, count, model } = {}) {
  const build = (bytes) => buildTiff({
    ifd0: [{ tag: 0x010F, type: TYPE.ASCII, value: make }, ...(model ? [{ tag: 0x0110, type: TYPE.ASCII, value: model }] : []),
      { tag: 0x0112, type: TYPE.SHORT, value: orientation }],
    exif: [
      { tag: 0x927C, type: TYPE.UNDEFINED, raw: bytes, count },
      ...(px === null ? [] : [{ tag: 0xA002, type: TYPE.LONG, value: px }, { tag: 0xA003, type: TYPE.LONG, value: py }]),
    ],
  });
  if (typeof note !== 'function') return build(note);
  const first = build(note(0));
  const at = first.indexOf(note(0));
  return build(note(at));
}

module.exports = {
  TYPE, buildTiff, u16, u32, withNote, dms, segment, buildJpeg, box, box64, box0, uuidBox, buildRaf, countingFile,
};

const { loadPage } = require('./harness.js');

/** The metadata reader and its display lines with what they import (maker-note hooks, helpers) in one page scope. */
function loadReader(globals = {}) {
  return loadPage(['metadata/read', 'metadata/display-lines'], globals);
}

/** A page-realm record as a plain object, so deepStrictEqual compares fields only. */
const plain = (x) => JSON.parse(JSON.stringify(x));

module.exports.loadReader = loadReader;
module.exports.plain = plain;
