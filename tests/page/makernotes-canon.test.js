'use strict';
// The Canon maker-note reader and the CR3 maker-note block, over byte fixtures built from the
// documented layout, and over damaged copies of the Canon fixture files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TYPE, buildTiff, box, uuidBox, loadReader, plain } = require('./tiff-writer.js');
const { w16, w32, shorts, afEntry, canonNote, withCanonNote } = require('./canon-note.js');
const { FIXTURES } = require('../fixtures');

const page = loadReader();
const parseTiff = page.module('metadata/tiff').parseTiff;
const parseCr3Buffer = (b) => plain(page.module('metadata/cr3').parseCr3Buffer(b));
const read = (buf) => plain(parseTiff(new DataView(buf.buffer, buf.byteOffset, buf.length), 0, {}));

// A classic AFInfo2 array: one point at (0.6, 0.5) of a 6000 × 4000 AF image, in focus.
const AF_ONE = [1, 1, 6000, 4000, 6000, 4000, 300, 300, 600, 0, 1];
const OWNER = { tag: 0x0009, type: TYPE.ASCII, data: Buffer.from('Ayako Mori\0', 'latin1') };
const MODEL = { tag: 0x0006, type: TYPE.ASCII, data: Buffer.from('Canon EOS 5D\0', 'latin1') };

test('the IFD is found at each candidate position and byte order', () => {
  const embedded = (le) => Buffer.concat([Buffer.alloc(8), Buffer.from(le ? 'II' : 'MM', 'latin1'), w16(42, le), w32(8, le)]);
  const cases = [
    ['file order at the start', { le: true }, true],
    ['reverse order at the start', { le: false }, true],
    ['file order 16 bytes in', { le: true, rel: 16 }, true],
    ['reverse order 16 bytes in, big-endian file', { le: true, rel: 16 }, false],
    ['behind an embedded TIFF header', { le: false, head: embedded(false) }, true],
  ];
  for (const [label, layout, fileLe] of cases) {
    const le = layout.le;
    const r = read(withCanonNote(canonNote({ ...layout, entries: [MODEL, OWNER, afEntry(AF_ONE, le)] }), { le: fileLe }));
    assert.deepEqual(r.mnTags.map((t) => t.tag), [0x0006, 0x0009, 0x0026], label);
    assert.equal(r.mnOwner, 'Ayako Mori', label);
    assert.equal(r.af.display.length, 1, label);
    assert.ok(Math.abs(r.af.display[0].x - 0.6) < 1e-9, label);
    assert.equal(r.model, 'Canon EOS 5D', `${label}: the maker note's model is not read from a TIFF`);
  }
});

test('of two readings that score the same, the earlier one stays', () => {
  // An embedded TIFF header at +8 points at +16, where the file-order reading 16 bytes in finds
  // the same IFD; only the embedded reading adds its header as a value base.
  const header = Buffer.concat([Buffer.alloc(8), Buffer.from('II*\0', 'latin1'), w32(8, true)]);
  const owner = (originAt) => (at) => {
    const zeros = { tag: 0x0002, type: TYPE.SHORT, data: Buffer.alloc(8), base: 'note' };
    const probe = canonNote({ head: header, entries: [zeros, { ...OWNER, base: 'note' }, MODEL] })(at);
    const ownerField = header.length + 2 + 12 + 8;
    probe.writeUInt32LE(probe.readUInt32LE(ownerField) - originAt, ownerField);
    return probe;
  };
  const fromHeader = read(withCanonNote(owner(8)));
  assert.deepEqual(fromHeader.mnTags.map((t) => t.tag), [0x0002, 0x0009, 0x0006]);
  assert.equal(fromHeader.mnOwner, undefined, 'the header base belongs to the later reading');
  assert.equal(read(withCanonNote(owner(0))).mnOwner, 'Ayako Mori', 'from the note start');
});

test('a best reading with one known tag gives nothing beyond the note', () => {
  const r = read(withCanonNote(canonNote({
    entries: [{ tag: 0x7001, type: TYPE.SHORT, data: shorts([1, 2, 3], true) },
      { tag: 0x7002, type: TYPE.SHORT, data: shorts([1, 2, 3], true) }, afEntry(AF_ONE, true)],
  })));
  assert.equal(r.makerNote, true);
  assert.ok(r.mnSize > 0);
  for (const field of ['mnTags', 'af', 'afInfo', 'mnOwner']) assert.equal(r[field], undefined, field);
});

test('an AFInfo2 whose length word matches only from the TIFF start is read only there', () => {
  // Two self-sized arrays whose length words match from the note start make it the value base;
  // the AFInfo2 (1 area of 3, at x = +600 of 6000, in focus) counts from the TIFF start.
  const sized = [0, 0, 3, 3, 6000, 4000, 6000, 4000, 200, 200, 200, 200, 200, 200, 600, 0, 0, 0, 0, 0, 1];
  sized[0] = 2 * sized.length;
  const selfSized = (tag) => ({ tag, type: TYPE.SHORT, data: shorts([8, 0, 0, 0], true), base: 'note' });
  const decoy = shorts([1, 1, 6000, 4000, 6000, 4000, 300, 300, -1200, 0, 1], true);
  const buf = withCanonNote((at) => {
    const made = canonNote({ entries: [selfSized(0x0001), selfSized(0x0004), MODEL, OWNER, afEntry(sized, true)] })(at);
    const afOff = made.readUInt32LE(2 + 12 * 4 + 8);
    // at the AFInfo2's offset from the note start: a classic array that would also read
    const bytes = Buffer.concat([made, Buffer.alloc(Math.max(0, afOff + decoy.length - made.length))]);
    decoy.copy(bytes, afOff);
    return bytes;
  });
  const r = read(buf);
  assert.equal(r.afInfo.num, 3);
  assert.ok(Math.abs(r.af.display[0].x - 0.6) < 1e-9, `x ${r.af.display[0].x}`);
});

test('AF arrays of bytes, short arrays, and their records', () => {
  // type 7 with 61 bytes: 30 values (the size word of 60 bytes matches)
  const sized = [60, 0, 1, 1, 6000, 4000, 6000, 4000, 600, 600, 1200, 0, ...new Array(18).fill(0)];
  sized[sized.length - 4] = 1; // in-focus mask at 10 + 2n
  const bytes = Buffer.concat([shorts(sized, true), Buffer.from([0x55])]);
  const r = read(withCanonNote(canonNote({ entries: [MODEL, OWNER, { tag: 0x003C, type: TYPE.UNDEFINED, data: bytes }] })));
  assert.deepEqual([r.afInfo.tag, r.afInfo.num, r.af.display.length], ['AFInfo3', 1, 1]);
  assert.ok(Math.abs(r.af.display[0].x - 0.7) < 1e-9);

  // a count of 5 values: the tag is recorded, not decoded
  const five = read(withCanonNote(canonNote({ entries: [MODEL, OWNER, afEntry([1, 2, 3, 4, 5], true)] })));
  assert.deepEqual(five.afInfo, { tag: 'AFInfo2', num: null, valid: null, hasCoords: false });
  assert.equal(five.af, undefined);

  // an array no layout reads: the point count of its header
  const odd = read(withCanonNote(canonNote({ entries: [MODEL, OWNER, afEntry([9, 4, 0, 0, 0, 0, 0, 0], true)] })));
  assert.deepEqual(odd.afInfo, { tag: 'AFInfo2', num: 9, valid: 4, hasCoords: false });
  assert.equal(odd.af, undefined);
});

test('an owner name with a control byte at every base gives no owner', () => {
  const bad = { tag: 0x0009, type: TYPE.ASCII, data: Buffer.from('Ayako\x07Mori\0', 'latin1') };
  const r = read(withCanonNote(canonNote({ entries: [MODEL, bad, afEntry(AF_ONE, true)] })));
  assert.ok(r.mnTags);
  assert.equal(r.mnOwner, undefined);
});

test('the owner name of the maker note is the photographer when the standard tags are empty', () => {
  const r = plain(page.module('metadata/display-lines').exifLines({}, read(withCanonNote(canonNote({ entries: [MODEL, OWNER] })))));
  assert.equal(r.photographer, 'Ayako Mori');
});

// ---- CR3 ----

const ascii = (tag, value) => ({ tag, type: TYPE.ASCII, value });
const cr3 = (...inner) => Buffer.concat([box('ftyp', Buffer.from('crx \0\0\0\x01', 'latin1')), box('moov', uuidBox(...inner))]);
const cmt3 = (entries, le = true) => box('CMT3', buildTiff({ le, ifd0: entries }));
const af = (vals, tag = 0x0026) => ({ tag, type: TYPE.SHORT, value: vals });

test('CR3: the maker-note block without a Make is read as Canon', () => {
  for (const le of [true, false]) {
    const r = parseCr3Buffer(cr3(cmt3([ascii(0x0006, 'Canon EOS R5'), ascii(0x0009, 'Ayako Mori'),
      ascii(0x0095, 'RF24-70mm F2.8 L IS USM'), af(AF_ONE)], le)));
    assert.deepEqual([r.model, r.mnOwner, r.lens, r.mnTags.length], ['Canon EOS R5', 'Ayako Mori', 'RF24-70mm F2.8 L IS USM', 4]);
    assert.equal(r.af.display.length, 1);
  }
  const other = parseCr3Buffer(cr3(box('CMT1', buildTiff({ ifd0: [ascii(0x010F, 'Other')] })), cmt3([ascii(0x0006, 'X')])));
  assert.deepEqual([other.makerNote, other.model, other.mnTags], [true, undefined, undefined]);
});

test('CR3: the standard model and lens stay', () => {
  const r = parseCr3Buffer(cr3(
    box('CMT1', buildTiff({ ifd0: [ascii(0x010F, 'Canon'), ascii(0x0110, 'Canon EOS R6')] })),
    box('CMT2', buildTiff({ ifd0: [ascii(0xA434, 'RF70-200mm')] })),
    cmt3([ascii(0x0006, 'Canon EOS R6m2'), ascii(0x0095, 'RF24-105mm')]),
  ));
  assert.deepEqual([r.model, r.lens], ['Canon EOS R6', 'RF70-200mm']);
});

test('CR3: a later AF entry replaces what an earlier one set', () => {
  const second = [1, 1, 6000, 4000, 6000, 4000, 300, 300, 0x10000 - 1200, 0, 1];
  const r = parseCr3Buffer(cr3(cmt3([af(AF_ONE, 0x0012), af(second, 0x0026)])));
  assert.equal(r.afInfo.tag, 'AFInfo2');
  assert.ok(Math.abs(r.af.display[0].x - 0.3) < 1e-9);
  // an undecodable later entry keeps the points and takes over the record only with a size word
  const header = [16, 0, 7, 7, 0, 0, 0, 0];
  const kept = parseCr3Buffer(cr3(cmt3([af(AF_ONE, 0x0012), af(header, 0x003C)])));
  assert.deepEqual([kept.afInfo.tag, kept.afInfo.num, kept.af.display.length], ['AFInfo3', 7, 1]);
});

test('the 1D Mark III array with its masks cleared draws no point', () => {
  const original = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon1DmkIII.jpg'));
  const masks = [554, 554, 8192, 0, 0, 8192, 0, 0]; // the last y values, then the in-focus and selected masks
  const le = original.indexOf(shorts(masks, true)) > 0;
  const at = original.indexOf(shorts(masks, le)) + 4;
  assert.ok(at > 4, 'the AF array is found');
  const cleared = Buffer.from(original);
  cleared.fill(0, at, at + 12);
  const r = plain(page.module('metadata/jpeg').parseExifBuffer(cleared));
  assert.deepEqual([r.af.display.length, r.af.total, r.af.valid, r.afInfo.hasCoords], [0, 45, 45, true]);
});

// ---- damaged fixture files ----

const CANON_FILES = ['reduced/Canon.jpg', 'reduced/Canon1DmkIII.jpg', 'reduced/CanonRaw.cr2', 'reduced/CanonRaw.cr3',
  'raw/Canon-R6-pruned.CR3', 'camera-jpeg/Canon_EOS_REBEL_T3i.jpg', 'camera-jpeg/Canon_PowerShot_S230.jpg'];

function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('bytes flipped inside a Canon maker note leave the other fields and never throw', { timeout: 120000 }, () => {
  const standard = ['make', 'model', 'datetime', 'exposure', 'fnumber', 'iso', 'focal', 'orientation', 'px', 'py'];
  const reader = (rel) => (rel.toLowerCase().endsWith('.cr3') ? page.module('metadata/cr3').parseCr3Buffer : page.module('metadata/raw-search').parseTiffRawBuffer);
  const jpeg = page.module('metadata/jpeg').parseExifBuffer;
  for (const rel of CANON_FILES) {
    const original = fs.readFileSync(path.join(FIXTURES, rel));
    const parse = rel.endsWith('.jpg') ? jpeg : reader(rel);
    const clean = plain(parse(original));
    assert.ok(clean.mnTags, `${rel}: the maker note reads`);
    // flips within the maker note's first 4 KB
    const noteAt = locateNote(original, clean.mnTags);
    const span = Math.min(4096, clean.mnSize);
    const random = prng(rel.length * 7919);
    for (let round = 0; round < 40; round++) {
      const bytes = Buffer.from(original);
      for (let k = 0; k < 24; k++) bytes[noteAt + Math.floor(random() * span)] = Math.floor(random() * 256);
      const r = plain(parse(bytes));
      assert.equal(r.errors, undefined, `${rel} round ${round}: ${r.errors}`);
      for (const field of standard) assert.deepEqual(r[field], clean[field], `${rel} round ${round}: ${field}`);
    }
  }
});

/** The position of the maker note's directory: its first entry. */
function locateNote(bytes, tags) {
  for (const le of [true, false]) {
    const [first] = tags;
    const at = bytes.indexOf(Buffer.concat([w16(first.tag, le), w16(first.type, le), w32(first.count, le)]));
    if (at > 0) return at;
  }
  throw new Error('maker note not found');
}
