'use strict';
// Maker-note dispatch, the focus results and the Nikon, Fujifilm and Panasonic readers,
// over TIFF structures built from the documented layouts.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadReader, plain, u16, u32, withNote } = require('./tiff-writer.js');

const page = loadReader();
const parseTiff = page.module('metadata/tiff').parseTiff;
const finishAf = page.module('makernotes/focus-result').finishAf;
const decodeNikonAfInfo2 = page.module('makernotes/nikon').decodeNikonAfInfo2;

const read = (buf) => plain(parseTiff(new DataView(buf.buffer, buf.byteOffset, buf.length), 0, {}));
/** "Nikon" note with an embedded little-endian TIFF at +10 holding an AFInfo2 block. */
function nikonNote(block) {
  const head = Buffer.concat([Buffer.from('Nikon\0\x02\x10\0\0', 'latin1'), Buffer.from('II*\0', 'latin1'), u32(8)]);
  const ifd = Buffer.concat([u16(1), u16(0x00B7), u16(7), u32(block.length), u32(8 + 2 + 12 + 4), u32(0)]);
  return Buffer.concat([head, ifd, block]);
}

/** An AFInfo2 block: version, contrast byte and the six fields at `start`. */
function afInfo2(version, contrast, start, fields, length = start + 12) {
  const b = Buffer.alloc(Math.max(length, 4));
  b.write(version, 0, 'latin1');
  b[4] = contrast;
  fields.forEach((f, i) => { if (start + 2 * i + 2 <= b.length) b.writeUInt16LE(f, start + 2 * i); });
  return b;
}

function fujiNote(x, y, le = true) {
  const ifd = Buffer.concat([u16(1, le), u16(0x1023, le), u16(3, le), u32(2, le), u16(x, le), u16(y, le), u32(0, le)]);
  return Buffer.concat([Buffer.from('FUJIFILM', 'latin1'), u32(12, le), ifd]);
}

/** "Panasonic" note whose AFPointPosition offset counts from the TIFF header (at) or the note start. */
function panaNote([[xn, xd], [yn, yd]], base = 'tiff') {
  return (at) => {
    const valueAt = 12 + 2 + 12 + 4;
    const ifd = Buffer.concat([u16(1), u16(0x004D), u16(5), u32(2), u32(valueAt + (base === 'tiff' ? at : 0)), u32(0)]);
    return Buffer.concat([Buffer.from('Panasonic\0\0\0', 'latin1'), ifd, u32(xn), u32(xd), u32(yn), u32(yd)]);
  };
}

const point = (x, y, w, h) => ({ x, y, w, h, focus: true, selected: false });
const near = (a, b, label) => assert.ok(Math.abs(a - b) < 1e-9, `${label}: ${a} vs ${b}`);

test('finishAf turns points upright for all eight orientations', () => {
  // stored (0.25, 0.40), 0.10 × 0.05
  const cases = [
    [1, 0.25, 0.40, 0.10, 0.05],
    [2, 0.75, 0.40, 0.10, 0.05],
    [3, 0.75, 0.60, 0.10, 0.05],
    [4, 0.25, 0.60, 0.10, 0.05],
    [5, 0.40, 0.25, 0.05, 0.10],
    [6, 0.60, 0.25, 0.05, 0.10],
    [7, 0.60, 0.75, 0.05, 0.10],
    [8, 0.40, 0.75, 0.05, 0.10],
  ];
  for (const [o, x, y, w, h] of cases) {
    const r = plain(finishAf({ pts: [point(0.25, 0.40, 0.10, 0.05)], total: 1, valid: null, info: {} }, o));
    const [p] = r.display;
    near(p.x, x, `x of ${o}`); near(p.y, y, `y of ${o}`); near(p.w, w, `w of ${o}`); near(p.h, h, `h of ${o}`);
  }
});

test('finishAf keeps only focused or selected points on the image', () => {
  const pts = [point(1.05, 0.5, 0.1, 0.1), { ...point(0.5, 0.5, 0.1, 0.1), focus: false },
    { ...point(0.3, 0.3, 0.1, 0.1), focus: false, selected: true }, point(1.02, -0.02, 0.1, 0.1)];
  const r = plain(finishAf({ pts, total: 4, valid: 2, info: { tag: 't' } }, 1));
  assert.deepEqual(r.display.map((p) => [p.x, p.y]), [[0.3, 0.3], [1.02, -0.02]]);
  assert.equal(r.total, 4);
  assert.equal(r.valid, 2);
});

test('maker gates test the Make without regard to case', () => {
  const gates = ['isCanonMake', 'isNikonMake', 'isFujifilmMake', 'isPanasonicMake', 'isPentaxMake', 'isOlympusMake', 'isSonyMake'];
  const cases = [
    ['RICOH IMAGING COMPANY, LTD.', 'isPentaxMake'],
    ['OM Digital Solutions', 'isOlympusMake'],
    ['OM-SYSTEM', 'isOlympusMake'],
    ['NIKON CORPORATION', 'isNikonMake'],
    ['FUJIFILM', 'isFujifilmMake'],
    ['Xiaomi', null],
    [42, null],
    [null, null],
    [['Canon'], null],
  ];
  for (const [make, gate] of cases) {
    for (const g of gates) assert.equal(page.get(g)(make), g === gate, `${g}(${JSON.stringify(make)})`);
  }
  assert.equal(page.module('makernotes/dispatch').makeLowStr(7), '');
});

test('the prologue records the note and reads a branch only under its own Make', () => {
  const fuji = fujiNote(3000, 2000);
  const cases = [
    ['Canon-format note under Xiaomi', withNote('Xiaomi', Buffer.concat([u16(1), u16(0x0001), u16(3), u32(1), u32(0), u32(0)])), 18],
    ['count below 8', withNote('FUJIFILM', Buffer.from('FUJIFIL', 'latin1')), 7],
    ['count of 4 or less', withNote('FUJIFILM', Buffer.from('FUJI', 'latin1')), 4],
    ['signature under another Make', withNote('NIKON', fuji), fuji.length],
    ['no Make', withNote('', fuji), fuji.length],
  ];
  for (const [label, buf, size] of cases) {
    const r = read(buf);
    assert.equal(r.makerNote, true, label);
    assert.equal(r.mnSize, size, label);
    assert.equal(r.af, undefined, label);
    assert.equal(r.afInfo, undefined, label);
    assert.equal(r.errors, undefined, label);
  }
  // a note offset past the buffer
  const past = withNote('FUJIFILM', fuji);
  const entry = past.indexOf(Buffer.concat([u16(0x927C), u16(7)]));
  past.writeUInt32LE(past.length - 4, entry + 8);
  const r = read(past);
  assert.equal(r.makerNote, true);
  assert.equal(r.afInfo, undefined);
});

test('Nikon AFInfo2 versions read the fields where each version keeps them', () => {
  const fields = [640, 428, 320, 214, 64, 43];
  const cases = [
    // version, contrast byte, field start, expected
    ['0100', 1, 16, 'point'],
    ['0100', 0, 16, 'nodata'],
    ['0101', 1, 70, 'point'],
    ['0101', 0, 70, 'nodata'],
    ['0101', 1, 16, 'nodata'],
    ['0200', 1, 16, 'nodata'],
    ['0201', 1, 42, 'nodata'],
    ['0300', 2, 42, 'point'],
    ['0300', 0, 42, 'nodata'],
    ['0300', 1, 42, 'nodata'],
    ['0301', 1, 42, 'point'],
    ['0301', 2, 42, 'point'],
    ['0400', 0, 62, 'point'],
    ['0402', 1, 62, 'point'],
    ['0402', 1, 42, 'nodata'],
    ['0500', 1, 16, 'nodata'],
  ];
  for (const [version, contrast, start, expected] of cases) {
    const r = read(withNote('NIKON CORPORATION', nikonNote(afInfo2(version, contrast, start, fields))));
    const label = `${version} byte ${contrast} at ${start}`;
    if (expected === 'nodata') {
      assert.deepEqual(r.afInfo, { tag: 'AFInfo2 (Nikon)', num: null, valid: null, hasCoords: false, note: 'nodata', maker: 'nikon' }, label);
      assert.equal(r.af, undefined, label);
    } else {
      const [p] = r.af.display;
      assert.deepEqual([p.x, p.y, p.w], [0.5, 0.5, 0.1], label);
      near(p.h, 43 / 428, label);
      assert.deepEqual(r.afInfo, { tag: 'AFInfo2 (Nikon)', num: 1, valid: null, hasCoords: true }, label);
    }
  }
});

test('Nikon AFInfo2 edge cases', () => {
  const nodata = (block) => read(withNote('NIKON', nikonNote(block))).afInfo.note;
  assert.equal(nodata(afInfo2('0100', 1, 16, [640, 428, 0, 214, 64, 43])), 'nodata', 'x position 0');
  assert.equal(nodata(afInfo2('0100', 1, 16, [640, 428, 700, 214, 64, 43])), 'nodata', 'centre outside');
  assert.equal(nodata(afInfo2('0300', 2, 42, [640, 428, 320, 214, 64, 43], 50)), 'nodata', 'block too short');
  const r = read(withNote('NIKON', nikonNote(afInfo2('0100', 1, 16, [640, 428, 320, 107, 0, 0]))));
  assert.deepEqual(r.af.display.map((p) => [p.y, p.w, p.h]), [[0.25, 0.045, 0.045]]);
  // a block that runs past the buffer
  const view = new DataView(new ArrayBuffer(40));
  assert.equal(decodeNikonAfInfo2(view, 20, 28, true), null);
  // no embedded header, or no AFInfo2 entry: the note alone
  const bare = read(withNote('NIKON', Buffer.from('Nikon\0\x02\x10\0\0XX*\0\0\0\0\0', 'latin1')));
  assert.equal(bare.afInfo, undefined);
});

test('Fujifilm FocusPixel against the image size', () => {
  const cases = [
    // FocusPixel, image size, expected
    [[3000, 2000], [6000, 4000], { x: 0.5, y: 0.5, w: 1 / 120, h: 1.5 / 120 }],
    [[0, 0], [6000, 4000], 'empty'],
    [[6200, 100], [6000, 4000], 'nodata'],
    [[3000, 2000], [null, null], 'nodata'],
    [[3000, 2000], [0, 0], 'nodata'],
  ];
  for (const [[fx, fy], [px, py], expected] of cases) {
    for (const le of [true, false]) {
      const r = read(withNote('FUJIFILM', fujiNote(fx, fy, le), { px, py }));
      const label = `${fx},${fy} in ${px}×${py} ${le ? 'II' : 'MM'}`;
      assert.equal(r._mnAf, undefined, label);
      if (expected === 'nodata') {
        assert.equal(r.afInfo.note, 'nodata', label);
        assert.equal(r.af, undefined, label);
      } else if (expected === 'empty') {
        assert.deepEqual(r.af.display, [], label);
        assert.equal(r.afInfo.hasCoords, true, label);
      } else {
        const [p] = r.af.display;
        for (const k of ['x', 'y', 'w', 'h']) near(p[k], expected[k], `${label} ${k}`);
        assert.equal(r.afInfo.maker, 'fujifilm', label);
      }
    }
  }
  // no FocusPixel entry in either order
  const none = read(withNote('FUJIFILM', Buffer.concat([Buffer.from('FUJIFILM', 'latin1'), u32(5000)])));
  assert.equal(none.afInfo.note, 'nodata');
});

test('Panasonic AFPointPosition: the first base with a valid pair', () => {
  const cases = [
    // rationals, offset base, orientation, image size, expected
    [[[1, 2], [1, 3]], 'tiff', 1, [6000, 4000], { x: 0.5, y: 1 / 3, h: 1.5 / 120 }],
    [[[1, 2], [1, 3]], 'note', 1, [6000, 4000], { x: 0.5, y: 1 / 3, h: 1.5 / 120 }],
    [[[1, 2], [1, 4]], 'tiff', 6, [4000, 4000], { x: 0.75, y: 0.5, h: 1 / 120, w: 1 / 120 }],
    [[[1, 2], [1, 3]], 'tiff', 1, [null, null], { x: 0.5, y: 1 / 3, h: 1.5 / 120 }],
    [[[0, 1], [1, 2]], 'tiff', 1, [6000, 4000], 'invalid'],
    [[[3, 2], [1, 2]], 'tiff', 1, [6000, 4000], 'invalid'],
  ];
  for (const [rats, base, orientation, [px, py], expected] of cases) {
    const r = read(withNote('Panasonic', panaNote(rats, base), { px, py, orientation }));
    const label = `${JSON.stringify(rats)} from ${base}, orientation ${orientation}`;
    assert.equal(r._mnAf, undefined, label);
    if (expected === 'invalid') {
      assert.equal(r._panaAfInvalid, true, label);
      assert.deepEqual(r.afInfo, { tag: 'AFPointPosition (Panasonic)', num: null, valid: null, hasCoords: false, note: 'nodata', maker: 'panasonic' }, label);
    } else {
      const [p] = r.af.display;
      for (const k of Object.keys(expected)) near(p[k], expected[k], `${label} ${k}`);
      assert.equal(r._panaAfInvalid, undefined, label);
    }
  }
  // zero denominators at both bases: no pair read, nothing recorded
  const zero = read(withNote('Panasonic', panaNote([[1, 0], [1, 0]])));
  assert.equal(zero.afInfo, undefined);
  assert.equal(zero._panaAfInvalid, undefined);
});

test('flipped maker-note bytes keep the other fields and never throw', { timeout: 60000 }, () => {
  const fixtures = require('../fixtures').FIXTURES;
  const files = ['camera-jpeg/Nikon_D90.jpg', 'camera-jpeg/FujiFilm_FinePixS5500.jpg', 'camera-jpeg/Panasonic_DMC-LX3_Lumix.jpg',
    'reduced/NikonD70.jpg', 'reduced/FujiFilm.jpg', 'camera-jpeg/Olympus_PEN_E-P3.jpg', 'reduced/OlympusE1.jpg',
    'reduced/Pentax.jpg', 'camera-jpeg/Pentax_ist_D.jpg', 'camera-jpeg/Sony_DSC-H9.jpg'].map((f) => path.join(fixtures, f)).filter((f) => fs.existsSync(f));
  const parse = page.module('metadata/jpeg').parseExifBuffer;
  let seed = 17;
  const rand = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296);
  for (const file of files) {
    const bytes = fs.readFileSync(file).subarray(0, 262144);
    const clean = plain(parse(new Uint8Array(bytes)));
    const sig = ['Nikon\0', 'FUJIFILM\x0c\0', 'Panasonic\0\0\0', 'OLYMPUS\0', 'OLYMP\0', 'AOC\0', 'SONY DSC']
      .map((s) => bytes.indexOf(Buffer.from(s, 'latin1'))).find((i) => i > 0);
    const span = Math.min(clean.mnSize, bytes.length - sig);
    for (let round = 0; round < 150; round++) {
      const copy = Buffer.from(bytes);
      for (let k = 0; k < 8; k++) copy[sig + Math.floor(rand() * span)] = Math.floor(rand() * 256);
      const started = process.hrtime.bigint();
      const r = plain(parse(new Uint8Array(copy)));
      assert.ok(process.hrtime.bigint() - started < 2000000000n, 'bounded time');
      assert.equal(r.errors, undefined, `${path.basename(file)} round ${round}`);
      for (const k of ['make', 'model', 'datetime', 'exposure', 'fnumber']) assert.equal(r[k], clean[k], `${path.basename(file)} ${k}`);
      if (r.af) for (const p of r.af.display) for (const k of ['x', 'y', 'w', 'h']) assert.ok(Number.isFinite(p[k]), 'finite point');
    }
  }
});
