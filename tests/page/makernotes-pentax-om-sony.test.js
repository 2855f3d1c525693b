'use strict';
// The Pentax, OM System/Olympus and Sony maker-note readers over notes built from their
// documented layouts (no fixture of a newer Sony or OM System body is in the shared set).
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReader, plain, u16, u32, withNote } = require('./tiff-writer.js');

const parseTiff = loadReader().get('parseTiff');
const read = (buf) => plain(parseTiff(new DataView(buf.buffer, buf.byteOffset, buf.length), 0, {}));
const near = (a, b, label) => assert.ok(Math.abs(a - b) < 1e-9, `${label}: ${a} vs ${b}`);
const nearPoint = (p, expected, label) => {
  for (const k of Object.keys(expected)) near(p[k], expected[k], `${label} ${k}`);
};

/**
 * A maker-note IFD: count, 12-byte entries, next-IFD link, then the values that do not fit.
 * An out-of-line value's offset is `valueBase` + its place in the returned bytes.
 * @param {Array<{tag: number, type: number, count?: number, data: Buffer}>} entries
 */
function noteIfd(entries, le, valueBase, next = 0) {
  let dataAt = 2 + 12 * entries.length + 4;
  const data = [];
  const heads = entries.map(({ tag, type, count = 1, data: value }) => {
    let field = Buffer.alloc(4);
    if (value.length <= 4) value.copy(field);
    else {
      field = u32(valueBase + dataAt, le);
      data.push(value);
      dataAt += value.length;
    }
    return Buffer.concat([u16(tag, le), u16(type, le), u32(count, le), field]);
  });
  return Buffer.concat([u16(entries.length, le), ...heads, u32(next, le), ...data]);
}

const shorts = (values, le) => Buffer.concat(values.map((n) => u16(n, le)));
const srats = (pairs, le) => Buffer.concat(pairs.flatMap(([n, d]) => {
  const b = Buffer.alloc(8);
  if (le) { b.writeInt32LE(n); b.writeInt32LE(d, 4); } else { b.writeInt32BE(n); b.writeInt32BE(d, 4); }
  return [b];
}));

// --- Pentax ---

/** A Pentax note of either header form; values out of line count from the note ("PENTAX") or the TIFF header ("AOC"). */
function pentaxNote(form, le, entries) {
  const order = Buffer.from(le ? 'II' : 'MM', 'latin1');
  return (at) => (form === 'PENTAX'
    ? Buffer.concat([Buffer.from('PENTAX \0', 'latin1'), order, noteIfd(entries, le, 10)])
    : Buffer.concat([Buffer.from('AOC\0', 'latin1'), order, noteIfd(entries, le, at + 6)]));
}

const lensType = (type, count, data) => ({ tag: 0x003F, type, count, data });
const afPoint = (values, le) => ({ tag: 0x000E, type: 3, count: values.length, data: shorts(values, le) });
const pentax = (form, le, entries) => read(withNote('PENTAX Corporation', pentaxNote(form, le, entries)));

test('Pentax: the AF point code and the lens name under both header forms and byte orders', () => {
  for (const form of ['PENTAX', 'AOC']) {
    for (const le of [true, false]) {
      const label = `${form} ${le ? 'II' : 'MM'}`;
      const one = pentax(form, le, [afPoint([6], le), lensType(3, 1, u16(3 * 256 + 44, le))]);
      assert.deepEqual(one.pentaxAfCode, [6], label);
      assert.deepEqual(one.afInfo, { tag: 'AFPoint (Pentax)', num: null, valid: null, hasCoords: false, note: 'code', maker: 'pentax' }, label);
      assert.equal(one.af, undefined, label);
      assert.equal(one.mnLens, 'Sigma or Tamron Lens (3 44)', label);
      // three codes lie outside the entry, at the form's own base
      assert.deepEqual(pentax(form, le, [afPoint([1, 2, 3], le)]).pentaxAfCode, [1, 2, 3], label);
    }
  }
});

test('Pentax LensType keys by type, and codes the table does not hold', () => {
  const cases = [
    // type, count, value bytes (or bytes in the note's order), name
    [1, 4, Buffer.from([0x08, 0xE2, 0, 0]), 'smc PENTAX-DA* 55mm F1.4 SDM'],
    [7, 4, Buffer.from([0x08, 0xE2, 0, 0]), 'smc PENTAX-DA* 55mm F1.4 SDM'],
    [1, 3, Buffer.from([3, 44, 0]), 'Sigma or Tamron Lens (3 44)'],
    [1, 2, Buffer.from([4, 24]), 'smc PENTAX-FA 77mm F1.8 Limited'],
    [4, 1, (le) => u32(0x7F0000 + 3 * 256 + 44, le), 'Sigma or Tamron Lens (3 44)'],
    [3, 1, (le) => u16(8 * 256 + 242, le), 'smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM'],
    [1, 1, Buffer.from([0]), 'M-42 or No Lens'],
    [1, 2, Buffer.from([3, 37]), undefined],
    [1, 8, Buffer.from([8, 226, 0, 0, 0, 0, 0, 0]), 'smc PENTAX-DA* 55mm F1.4 SDM'],
    [11, 1, Buffer.from([0x08, 0xE2, 0, 0]), undefined],
  ];
  for (const [type, count, data, name] of cases) {
    for (const le of [true, false]) {
      const bytes = typeof data === 'function' ? data(le) : data;
      assert.equal(pentax('PENTAX', le, [lensType(type, count, bytes)]).mnLens, name, `type ${type} × ${count} ${le ? 'II' : 'MM'}`);
    }
  }
});

test('Pentax notes that give nothing', () => {
  const entries = [afPoint([6], true), lensType(1, 2, Buffer.from([3, 44]))];
  const cases = [
    ['no byte order', Buffer.concat([Buffer.from('AOC\0XX', 'latin1'), noteIfd(entries, true, 0)])],
    ['an entry count of 0', Buffer.concat([Buffer.from('PENTAX \0II', 'latin1'), u16(0), Buffer.alloc(16)])],
    ['an entry count over 400', Buffer.concat([Buffer.from('PENTAX \0II', 'latin1'), u16(401), Buffer.alloc(16)])],
    ['nine AF codes', pentaxNote('PENTAX', true, [afPoint([1, 2, 3, 4, 5, 6, 7, 8, 9], true)])(0)],
  ];
  for (const [label, note] of cases) {
    const r = read(withNote('PENTAX', note));
    assert.equal(r.makerNote, true, label);
    for (const k of ['pentaxAfCode', 'afInfo', 'mnLens', 'af']) assert.equal(r[k], undefined, `${label}: ${k}`);
  }
  // the lens value runs past the buffer: no name, and the AF code still read
  const cut = pentaxNote('PENTAX', true, [afPoint([6], true), lensType(1, 40, Buffer.alloc(40, 3))])(0);
  const r = read(withNote('RICOH IMAGING', cut.subarray(0, cut.length - 20), { count: cut.length }));
  assert.deepEqual([r.pentaxAfCode, r.mnLens], [[6], undefined]);
});

// --- OM System / Olympus ---

const TAG_SETTINGS = 0x2020;
const afSelected = (corners, le, type = 10) => ({ tag: 0x0305, type, count: corners.length, data: srats(corners, le) });
const afAreas = (packed, le) => ({ tag: 0x0304, type: 4, count: 64, data: Buffer.concat([u32(packed, le), Buffer.alloc(252)]) });
const OLY_TAG = 'AFPointSelected (OM System/Olympus)';

/**
 * An "OLYMPUS\0II" note: the IFD at +12, offsets from the note start, and CameraSettings
 * behind a 4-byte pointer of `pointerType` (13: IFD, 4: long) to a sub-IFD with `settings`.
 */
function olympusNote(settings, { le = true, pointerType = 13 } = {}) {
  const head = Buffer.concat([Buffer.from('OLYMPUS\0', 'latin1'), Buffer.from(le ? 'II' : 'MM', 'latin1'), u16(3, le)]);
  const mainSize = 2 + 12 * 2 + 4;
  const subAt = 12 + mainSize;
  const main = noteIfd([{ tag: 0x2010, type: pointerType, data: u32(0, le) },
    { tag: TAG_SETTINGS, type: pointerType, data: u32(subAt, le) }], le, 12);
  return Buffer.concat([head, main, noteIfd(settings, le, subAt)]);
}

/** An "OLYMP\0" note: the IFD at +8, offsets from the TIFF header, CameraSettings stored as the sub-IFD's bytes. */
function oldOlympusNote(settings) {
  return (at) => {
    const mainSize = 2 + 12 + 4;
    const subAt = 8 + mainSize;
    const sub = noteIfd(settings, true, at + subAt);
    return Buffer.concat([Buffer.from('OLYMP\0\x01\0', 'latin1'), u16(1), u16(TAG_SETTINGS), u16(7), u32(sub.length),
      u32(at + subAt), u32(0), sub]);
  };
}

test('OM System/Olympus: AFPointSelected corners behind a type-13 or a long pointer, in both byte orders', () => {
  const cases = [
    // rationals, expected point or record
    [[[0, 0], [1, 2], [1, 4], [1, 2], [1, 4]], { x: 0.5, y: 0.25, w: 1 / 90, h: 1 / 90 }],
    [[[0, 0], [2, 5], [1, 5], [3, 5], [3, 10]], { x: 0.5, y: 0.25, w: 0.2, h: 0.1 }],
    [[[1, 2], [1, 4]], { x: 0.5, y: 0.25, w: 1 / 90, h: 1 / 90 }],
    [[[0, 0], [0, 1], [0, 1], [0, 1], [0, 1]], 'mf'],
    [[[0, 0], [14, 10], [2, 10], [14, 10], [2, 10]], null],
    [[[0, 0], [1, 0], [1, 4], [1, 2], [1, 4]], null],
  ];
  for (const [rats, expected] of cases) {
    for (const pointerType of [13, 4]) {
      for (const le of [true, false]) {
        const label = `${JSON.stringify(rats)} type ${pointerType} ${le ? 'II' : 'MM'}`;
        const r = read(withNote('OM Digital Solutions', olympusNote([afSelected(rats, le)], { le, pointerType })));
        if (expected === null) {
          assert.equal(r.af, undefined, label);
          assert.equal(r.afInfo, undefined, label);
        } else if (expected === 'mf') {
          const info = { tag: OLY_TAG, num: null, valid: null, hasCoords: true, note: 'mf', maker: 'olympus' };
          assert.deepEqual(r.afInfo, info, label);
          assert.deepEqual(r.af, { display: [], total: null, valid: null, info }, label);
        } else {
          assert.equal(r.af.display.length, 1, label);
          nearPoint(r.af.display[0], expected, label);
          assert.deepEqual(r.afInfo, { tag: OLY_TAG, num: 1, valid: null, hasCoords: true }, label);
        }
      }
    }
  }
});

test('OM System/Olympus: packed AFAreas, and an empty one is no manual focus', () => {
  const box = read(withNote('OLYMPUS IMAGING CORP.', oldOlympusNote([afAreas(0x64328C5A, true)])));
  nearPoint(box.af.display[0], { x: 120 / 255, y: 70 / 255, w: 40 / 255, h: 40 / 255 }, 'area (100, 50)-(140, 90)');
  const empty = read(withNote('OLYMPUS IMAGING CORP.', oldOlympusNote([afAreas(0, true)])));
  assert.equal(empty.af, undefined);
  assert.equal(empty.afInfo, undefined);
  // AFPointSelected decides before AFAreas; its values out of range leave the area to decide
  const both = read(withNote('OLYMPUS', olympusNote([afAreas(0x64328C5A, true),
    afSelected([[0, 0], [14, 10], [2, 10], [14, 10], [2, 10]], true)])));
  near(both.af.display[0].x, 120 / 255, 'area after a rejected selection');
});

test('OM System/Olympus notes without CameraSettings or AF tags record nothing', () => {
  const cases = [
    ['no CameraSettings', Buffer.concat([Buffer.from('OLYMPUS\0II\x03\0', 'latin1'), noteIfd([{ tag: 0x2010, type: 13, data: u32(0) }], true, 12)])],
    ['CameraSettings without AF tags', olympusNote([{ tag: 0x0100, type: 3, data: u16(1) }])],
    ['a pointer past the buffer', Buffer.concat([Buffer.from('OLYMPUS\0II\x03\0', 'latin1'), noteIfd([{ tag: TAG_SETTINGS, type: 13, data: u32(1e6) }], true, 12)])],
    ['another Make', olympusNote([afSelected([[1, 2], [1, 4]], true)])],
  ];
  for (const [label, note] of cases) {
    const r = read(withNote(label === 'another Make' ? 'Xiaomi' : 'OLYMPUS', note));
    assert.equal(r.makerNote, true, label);
    assert.equal(r.af, undefined, label);
    assert.equal(r.afInfo, undefined, label);
  }
});

// --- Sony ---

const TAG_FOCUS_MODE = 0x201B;
const location = (values) => ({ tag: 0x2027, type: 3, count: 4, data: shorts(values, true) });
const frameSize = (values) => ({ tag: 0x2037, type: 3, count: 3, data: shorts(values, true) });
const focusMode = (mode, type = 1) => ({ tag: TAG_FOCUS_MODE, type, data: type === 3 ? u16(mode) : Buffer.from([mode]) });

/** A "SONY DSC" note with the IFD at +12 (or bare at 0); offsets count from the TIFF header. */
function sonyNote(entries, { header = true } = {}) {
  return (at) => Buffer.concat([header ? Buffer.from('SONY DSC \0\0\0', 'latin1') : Buffer.alloc(0),
    noteIfd(entries, true, at + (header ? 12 : 0))]);
}
const sony = (model, entries, opts) => read(withNote('SONY', sonyNote(entries, opts), { model }));
const sonyInfo = (tag, hasCoords, note) => ({ tag, num: null, valid: null, hasCoords, note, maker: 'sony' });

test('Sony FocusLocation: the point, its box, manual focus and bad values', () => {
  const cases = [
    // model, entries, expected point or record
    ['ILCE-7M3', [focusMode(2), location([6000, 4000, 3000, 1000])], { x: 0.5, y: 0.25, w: 1 / 120, h: 1.5 / 120 }],
    ['ILCE-7M3', [focusMode(2), location([6000, 4000, 3000, 1000]), frameSize([600, 400, 1])], { x: 0.5, y: 0.25, w: 0.1, h: 0.1 }],
    ['ILCE-7M3', [location([6000, 4000, 3000, 1000]), frameSize([600, 400, 0])], { w: 1 / 120, h: 1.5 / 120 }],
    ['ILCE-7M3', [location([600, 400, 300, 100]), frameSize([1200, 800, 1])], { w: 1, h: 1 }],
    ['ILCE-7M3', [focusMode(0), location([6000, 4000, 3000, 1000])], 'mf'],
    ['DSC-RX100M7', [focusMode(0, 3), location([6000, 4000, 3000, 1000])], 'mf'],
    ['DSC-RX100', [focusMode(0), location([6000, 4000, 3000, 1000])], { x: 0.5, y: 0.25 }],
    ['ILCE-7M3', [location([0, 0, 0, 0])], 'nodata'],
    ['ILCE-7M3', [location([6000, 4000, 6001, 1000])], 'nodata'],
    ['ILCE-7M3', [focusMode(2)], 'unsupported'],
    ['ILCE-7M3', [focusMode(2), { tag: 0x2027, type: 3, count: 2, data: shorts([6000, 4000], true) }], 'unsupported'],
  ];
  for (const [model, entries, expected] of cases) {
    for (const header of [true, false]) {
      const label = `${model} ${JSON.stringify(entries.map((e) => [e.tag, [...e.data]]))} header ${header}`;
      const r = sony(model, entries, { header });
      if (expected === 'mf') {
        assert.deepEqual(r.afInfo, sonyInfo('FocusLocation (Sony)', true, 'mf'), label);
        assert.deepEqual(r.af, { display: [], total: null, valid: null, info: r.afInfo }, label);
      } else if (expected === 'nodata') {
        assert.deepEqual([r.af, r.afInfo], [undefined, sonyInfo('FocusLocation (Sony)', false, 'nodata')], label);
      } else if (expected === 'unsupported') {
        assert.deepEqual([r.af, r.afInfo], [undefined, sonyInfo('AF (Sony)', false, 'unsupported')], label);
      } else {
        nearPoint(r.af.display[0], expected, label);
        assert.deepEqual(r.afInfo, { tag: 'FocusLocation (Sony)', num: 1, valid: null, hasCoords: true }, label);
      }
    }
  }
});

test('Sony AF settings are named only from the tables of the body\'s line', () => {
  const setting = (tag, value, type = 3) => ({ tag, type, data: type === 3 ? u16(value) : Buffer.from([value]) });
  const cases = [
    // model, focus mode, area, tracking (each [value, type] or null), expected sonyAf
    ['ILCE-7M3', [2, 3], [3, 3], [1, 3], { focusMode: 'AF-S', afArea: 'Flexible Spot', afTracking: 'Face tracking' }],
    ['NEX-7', [6, 1], [11, 1], [2, 1], { focusMode: 'DMF', afArea: 'Zone', afTracking: 'Lock On AF' }],
    ['ILCE-7M3', [5, 3], [2, 3], [3, 3], undefined],
    ['DSC-H9', [2, 1], [1, 3], null, undefined],
    ['DSC-HX99', [2, 1], [1, 3], null, { focusMode: 'AF-S', afArea: 'Center' }],
    ['SLT-A99V', [3, 3], [1, 3], [0, 3], { focusMode: 'AF-C', afTracking: 'Off' }],
  ];
  for (const [model, mode, area, tracking, expected] of cases) {
    const entries = [mode && setting(0x201B, ...mode), area && setting(0x201C, ...area), tracking && setting(0x2021, ...tracking)]
      .filter(Boolean);
    assert.deepEqual(sony(model, entries).sonyAf, expected, model);
  }
});

test('Sony: FocusLocation in a following IFD, and a note with no readable IFD', () => {
  const note = (at) => {
    const firstSize = 2 + 12 + 4;
    const secondAt = at + 12 + firstSize;
    const first = noteIfd([{ tag: 0x2000, type: 1, data: Buffer.from([1]) }], true, 0, secondAt);
    return Buffer.concat([Buffer.from('SONY DSC \0\0\0', 'latin1'), first, noteIfd([location([6000, 4000, 1500, 2000])], true, secondAt)]);
  };
  const r = read(withNote('SONY', note, { model: 'ILCE-6000' }));
  nearPoint(r.af.display[0], { x: 0.25, y: 0.5 }, 'second IFD');
  const none = read(withNote('SONY', Buffer.from('SONY DSC \0\0\0\xff\xff\0\0', 'latin1')));
  assert.deepEqual(none.afInfo, sonyInfo('AF (Sony)', false, 'unsupported'));
  assert.equal(none.sonyAf, undefined);
});
