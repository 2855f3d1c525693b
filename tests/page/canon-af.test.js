'use strict';
// The Canon AF array layouts, over literal arrays; the real ones are transcribed from the shared fixtures.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReader, plain } = require('./tiff-writer.js');

const page = loadReader();
const decodeAfAny = page.module('makernotes/canon-af').decodeAfAny;
const decodeAfV3 = page.module('makernotes/canon-af').decodeAfV3;
const decodeAfAreas = page.module('makernotes/canon-af').decodeAfAreas;
const decodeAfOld = page.module('makernotes/canon-af').decodeAfOld;

const near = (a, b, label) => assert.ok(Math.abs(a - b) < 1e-9, `${label}: ${a} vs ${b}`);
const any = (vals, tag = 0x0026, orientation = 1, compact = false) => plain(decodeAfAny(vals, tag, orientation, compact));

/** A size-word array: header, then body; the first value is set to the byte length. */
function sizeWord({ n, valid = 1, image = [6000, 4000], af = [6000, 4000], body }) {
  const vals = [0, 0, n, valid, ...image, ...af, ...body];
  vals[0] = 2 * vals.length;
  return vals;
}

/** A mask of n bits with the given zones set. */
function mask(n, zones) {
  const words = new Array(Math.ceil(n / 16)).fill(0);
  for (const z of zones) words[z >> 4] |= 1 << (z & 15);
  return words.map((w) => (w > 0x7FFF ? w - 0x10000 : w));
}

/** A classic AFInfo2 array: n points, AF image size, area size, coordinates, mask, then the primary index. */
const classic = ({ valid, af = [6000, 4000], area = [0, 0], xs, ys, focus = [], primary }) => [
  xs.length, valid ?? xs.length, 6000, 4000, ...af, ...area, ...xs, ...ys, ...mask(xs.length, focus),
  ...(primary === undefined ? [] : [primary]),
];

// Transcribed from Canon_EOS_REBEL_T3i.jpg (AFInfo2, 48 values): in focus 117, selected 511.
const T3I = [96, 4, 9, 9, 5184, 3456, 5184, 3456, 139, 139, 139, 196, 238, 196, 139, 139, 139, 186, 186, 186, 127,
  231, 127, 186, 186, 186, -1477, -886, -886, 0, 0, 0, 886, 886, 1477, 0, 418, -418, 787, 0, -787, 418, -418, 0, 117,
  511, 0, -1];
// Transcribed from Canon_PowerShot_S230.jpg (AFInfo, 36 values): primary point 1 after eight spare words.
const S230 = [9, 9, 1024, 768, 2048, 256, 369, 42, -370, 0, 370, -370, 0, 370, -370, 0, 370, -48, -48, -48, 0, 0, 0,
  48, 48, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1];
// Transcribed from Canon_PowerShot_A720_IS.jpg (AFInfo2): one area of nine, primary 0.
const A720 = sizeWord({
  n: 9, image: [2048, 1536], af: [100, 100],
  body: [18, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, ...new Array(18).fill(0), 1, 0, 0, 0],
});

test('a 1053-zone grid named by the mask alone is 39 × 27', () => {
  const n = 1053;
  const grid = (valid, zones) => sizeWord({ n, valid, body: [0, 0, ...new Array(2 * n).fill(0), ...mask(n, zones)] });
  const r = any(grid(1, [0, 40]));
  assert.equal(r.total, n);
  assert.equal(r.display.length, 2);
  const expected = [[0.5 / 39, 0.5 / 27], [1.5 / 39, 1.5 / 27]];
  r.display.forEach((p, i) => {
    near(p.x, expected[i][0], `zone ${i} x`);
    near(p.y, expected[i][1], `zone ${i} y`);
    near(p.w, 1 / 39, 'w');
    near(p.h, 1 / 27, 'h');
  });
  // No zone in focus: with valid 0 a shot without a recorded point, with valid 5 no reading.
  assert.deepEqual(plain(decodeAfV3(grid(0, []))), { pts: [], total: n, valid: 0, fromCentre: false });
  assert.equal(decodeAfV3(grid(5, [])), null);
});

test('a four-array body with empty masks keeps the slots that hold values', () => {
  const n = 100;
  const col = (first) => [first, ...new Array(n - 1).fill(0)];
  const vals = sizeWord({ n, af: [1024, 768], body: [...col(128), ...col(128), ...col(0), ...col(0), ...mask(n, []), ...mask(n, [])] });
  const r = plain(decodeAfAreas(vals, n, 1024, 768));
  assert.equal(r.pts.length, 1);
  assert.deepEqual([r.pts[0].x, r.pts[0].y, r.pts[0].w, r.pts[0].focus], [0.5, 0.5, 0.125, true]);
});

test('four-array focus comes from the in-focus mask and the selection stays apart (T3i)', () => {
  const r = any(T3I);
  assert.deepEqual([r.total, r.valid], [9, 9]);
  assert.equal(r.display.length, 9, 'all nine selected');
  assert.deepEqual(r.display.map((p) => p.focus), [0, 1, 2, 3, 4, 5, 6, 7, 8].map((i) => ((117 >> i) & 1) === 1));
  assert.ok(r.display.every((p) => p.selected));
  near(r.display[3].y, 0.5 - 787 / 3456, 'point 3 above the centre');
  // Selection of an R-body area that was not in focus: drawn, but not as in focus.
  const n = 100;
  const col = (first) => [first, ...new Array(n - 1).fill(0)];
  const areas = sizeWord({ n, af: [1024, 768], body: [...col(128), ...col(128), ...col(0), ...col(0), ...mask(n, []), ...mask(n, [0])] });
  const p = plain(decodeAfAreas(areas, n, 1024, 768)).pts[0];
  assert.deepEqual([p.focus, p.selected], [false, true]);
});

test('an SLR four-array body with nothing in focus draws nothing and is not read as a grid', () => {
  const cleared = [...T3I];
  cleared[44] = 0;
  cleared[45] = 0;
  const r = any(cleared);
  assert.deepEqual([r.display.length, r.total, r.valid, r.info.hasCoords], [0, 9, 9, true]);
  assert.equal(plain(decodeAfOld(cleared, 9, 5184, 3456)).pts.length, 9);
});

test('classic AFInfo2: y up from the centre, the primary point, box clamps', () => {
  near(any(classic({ xs: [0], ys: [500] })).display[0].y, 0.375, 'y = +500 of 4000');
  const primary = any(classic({ xs: [-900, -300, 300, 900], ys: [0, 0, 0, 0], primary: 3 }));
  assert.equal(primary.display.length, 1);
  assert.deepEqual([primary.display[0].selected, primary.display[0].focus], [true, true]);
  near(primary.display[0].x, 0.65, 'point 3');
  for (const [areaW, w] of [[20, 0.015], [3000, 0.35], [600, 0.1]]) {
    near(any(classic({ xs: [0], ys: [0], area: [areaW, 400] })).display[0].w, w, `area ${areaW}`);
  }
});

test('a single-point AFInfo without mask bits is in focus', () => {
  const r = any([1, 0, 0, 3000, 2000, 150, -100], 0x0012);
  assert.equal(r.display.length, 1);
  near(r.display[0].x, 0.55, 'x');
  near(r.display[0].y, 0.55, 'y');
  assert.equal(r.info.tag, 'AFInfo');
});

test('an AFInfo array is never read with the size-word layout', () => {
  assert.equal(T3I[0], 2 * T3I.length);
  assert.equal(decodeAfAny(T3I, 0x0012, 1), null);
  assert.notEqual(decodeAfAny(T3I, 0x0026, 1), null);
  assert.equal(any(T3I, 0x003C).info.tag, 'AFInfo3');
});

test('compact arrays count y downwards and name the primary point', () => {
  const eos = any(S230, 0x0012);
  const ps = any(S230, 0x0012, 1, true);
  for (const r of [eos, ps]) {
    assert.deepEqual([r.total, r.valid, r.display.length], [9, 9, 1]);
    near(r.display[0].x, 0.5, 'point 1 in the middle column');
  }
  near(ps.display[0].y, 0.5 - 48 / 256, 'point 1 in the top row');
  near(eos.display[0].y, 0.5 + 48 / 256, 'EOS reading');
  const a720 = any(A720, 0x0026, 1, true);
  assert.equal(a720.display.length, 1, 'the slots without a size hold no area');
  assert.deepEqual([a720.display[0].x, a720.display[0].y, a720.display[0].w, a720.display[0].selected], [0.5, 0.5, 0.18, true]);
});

test('orientation 6 turns the Canon points', () => {
  const r = any(classic({ xs: [1500], ys: [1000], focus: [0] }), 0x0026, 6);
  near(r.display[0].x, 1 - 0.25, 'x');
  near(r.display[0].y, 0.75, 'y');
});

// A compact's AFInfo in centre AF: the classic layout, valid 1 and an image width that the
// SLR-era layout would take as a selected index and a mask.
const CENTRE_AF = [9, 1, 3072, 2304, 1536, 230, 276, 41, ...new Array(18).fill(0), 1, 0];

test('AFInfo reads with the classic layout when its image size has a stored image\'s shape', () => {
  const withSize = (w, h, valid = 1) => [9, valid, w, h, ...CENTRE_AF.slice(4)];
  const classic = [0.5, 0.5, true, true];
  const slrEra = [0.5 + 276 / 1000, 0.5, false, true]; // point 1 of a 1000 × 1536 frame, selected
  const cases = [
    ['4:3', withSize(3072, 2304), classic],
    ['16:9', withSize(3264, 1836), classic],
    ['3:2 upright', withSize(2048, 3072), classic],
    ['the AF image\'s shape', withSize(3072, 460), classic],
    ['no image shape', withSize(3072, 1000), slrEra],
    ['no image shape, the SLR-era reading fails', withSize(3072, 1000, 9), classic],
  ];
  for (const [label, vals, [x, y, focus, selected]] of cases) {
    const r = any(vals, 0x0012, 1, true);
    assert.equal(r.display.length, 1, label);
    const p = r.display[0];
    assert.deepEqual([p.focus, p.selected], [focus, selected], label);
    near(p.x, x, `${label}: x`);
    near(p.y, y, `${label}: y`);
  }
});

test('slots past the valid count are neither read nor checked', () => {
  const junk = 5000; // off a 6000 × 4000 AF image from the centre
  const coordinateBody = (valid) => sizeWord({ n: 3, valid, body: [600, 400, 300, -300, junk, 200, 0, junk, 0b111] });
  const cases = [
    ['classic', (valid) => classic({ valid, xs: [300, -300, junk], ys: [200, 0, junk], focus: [0, 1, 2] })],
    ['coordinate body', coordinateBody],
  ];
  for (const [label, make] of cases) {
    const r = any(make(2));
    assert.deepEqual([r.total, r.valid, r.display.length], [3, 2, 2], label);
    near(r.display[0].x, 0.55, `${label}: x`);
    near(r.display[0].y, 0.45, `${label}: y`);
    assert.equal(decodeAfAny(make(3), 0x0026, 1), null, `${label}: junk in a valid slot rejects the array`);
  }
});

test('a compact\'s four-array body names its selection by the primary index, AFInfo3 by none', () => {
  const n = 100;
  const m = 7;
  const col = (a, b) => [a, b, ...new Array(n - 2).fill(0)];
  // slot 0 at the left, slot 1 at the right; the word after the in-focus mask names slot 0, the primary word slot 1
  const vals = sizeWord({
    n, valid: 2, af: [1000, 1000],
    body: [...col(100, 100), ...col(100, 100), ...col(-250, 250), ...col(0, 0), ...mask(n, []), 1, ...new Array(m).fill(0), 1],
  });
  const selected = (tag, compact) => any(vals, tag, 1, compact).display.map((p) => [p.x, p.selected]);
  assert.deepEqual(selected(0x0026, false), [[0.25, true]]);
  assert.deepEqual(selected(0x0026, true), [[0.75, true]]);
  assert.deepEqual(selected(0x003C, true), [[0.25, false], [0.75, false]], 'unmarked: the slots that hold values');
});
