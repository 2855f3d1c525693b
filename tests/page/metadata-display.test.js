'use strict';
// Display helpers: exposure and date texts, capture time, full size, the EXIF display lines.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReader, plain } = require('./tiff-writer.js');

const page = loadReader();
const fmtExp = page.module('metadata/display-lines').fmtExp;
const fmtDate = page.module('metadata/display-lines').fmtDate;
const parseDateMs = page.module('metadata/display-lines').parseDateMs;
const setFullDims = page.module('metadata/display-lines').setFullDims;
const exifLines = page.module('metadata/display-lines').exifLines;

test('fmtExp', () => {
  const cases = [
    [0, null], [undefined, null], [null, null], ['1/250', null],
    [2, '2秒'], [1.3, '1.3秒'], [1, '1秒'], [1 / 250, '1/250秒'], [0.3, '1/3秒'], [0.004, '1/250秒'],
  ];
  for (const [x, expected] of cases) assert.equal(fmtExp(x), expected, String(x));
});

test('fmtDate', () => {
  const cases = [
    ['2024:05:01 09:15:30', '2024/05/01 09:15'],
    ['0000:00:00 00:00:00', '0000/00/00 00:00'],
    ['2024:05:01 09:15', '2024/05/01 09:15'],
    ['2024-05-01 09:15:30', '2024-05-01 09:15:30'],
    ['', null], [undefined, null], [20240501, null],
  ];
  for (const [s, expected] of cases) assert.equal(fmtDate(s), expected, String(s));
});

test('parseDateMs: local time; a date out of range is no date', () => {
  const year99 = new Date(2000, 0, 1);
  year99.setFullYear(99);
  const cases = [
    ['2024:05:01 09:15:30', new Date(2024, 4, 1, 9, 15, 30).getTime()],
    ['2024:05:01 09:15:30.123', new Date(2024, 4, 1, 9, 15, 30).getTime()],
    ['2024:12:31 23:59:59', new Date(2024, 11, 31, 23, 59, 59).getTime()],
    ['2024:02:29 00:00:00', new Date(2024, 1, 29).getTime()],
    ['0099:01:01 00:00:00', year99.getTime()],
    // a camera without a clock: one shared time in 1899 would chain every such photo into one burst
    ['0000:00:00 00:00:00', 0],
    ['2024:00:10 00:00:00', 0], ['2024:13:01 00:00:00', 0], ['2024:05:00 00:00:00', 0],
    ['2023:02:29 00:00:00', 0], ['2024:04:31 00:00:00', 0],
    ['2024:05:01 24:00:00', 0], ['2024:05:01 09:60:00', 0], ['2024:05:01 09:15:60', 0],
    ['2024:05:01 09:15', 0], ['2024-05-01 09:15:30', 0], ['', 0], [null, 0], [17, 0],
  ];
  for (const [s, expected] of cases) assert.equal(parseDateMs(s), expected, String(s));
});

test('setFullDims: frame size first, transposed orientations exchange width and height', () => {
  const cases = [
    ['frame size wins', { imgW: 600, imgH: 400, px: 6000, py: 4000 }, { fullW: 600, fullH: 400 }],
    ['pixel size without a frame', { px: 6000, py: 4000, orientation: 1 }, { fullW: 6000, fullH: 4000 }],
    ['orientation 3 keeps them', { px: 6000, py: 4000, orientation: 3 }, { fullW: 6000, fullH: 4000 }],
    ['orientation 6', { px: 6000, py: 4000, orientation: 6 }, { fullW: 4000, fullH: 6000 }],
    ['orientation 8', { px: 6000, py: 4000, orientation: 8 }, { fullW: 4000, fullH: 6000 }],
    // 5 and 7 are transposed like 6 and 8 (mirrored), so they exchange too
    ['orientation 5', { px: 6000, py: 4000, orientation: 5 }, { fullW: 4000, fullH: 6000 }],
    ['orientation 7', { px: 6000, py: 4000, orientation: 7 }, { fullW: 4000, fullH: 6000 }],
    ['a missing height changes nothing', { px: 6000 }, { fullW: 1, fullH: 2 }],
    ['a zero width changes nothing', { imgW: 0, px: 0, py: 10 }, { fullW: 1, fullH: 2 }],
  ];
  for (const [name, result, expected] of cases) {
    const item = { fullW: 1, fullH: 2 };
    setFullDims(item, result);
    assert.deepEqual(item, expected, name);
  }
});

const item = {
  jpg: { size: 2 * 1048576 },
  raws: [{ name: 'IMG_1.CR3', file: { size: 30 * 1048576 } }, { name: 'IMG_1.xmp.dng', file: { size: 512 } }],
};

test('exifLines: a full record', () => {
  const r = {
    make: 'Canon', model: 'Canon EOS R5', lens: 'RF24-70mm F2.8 L IS USM\0\0 ', focal: 35.04, fnumber: 2.83,
    exposure: 1 / 250, iso: 400, datetime: '2024:05:01 09:15:30', px: 8192, py: 5464,
    ownerName: '  ', artist: 'Aiko\0', copyright: '(c) Aiko ', lat: 35.658099, lon: -139.701,
  };
  assert.deepEqual(plain(exifLines(item, r, 5464, 8192)), {
    cam: 'Canon EOS R5',
    lens: 'RF24-70mm F2.8 L IS USM',
    shoot: '焦点 35mm ・ F2.8 ・ 1/250秒 ・ ISO 400',
    datetime: '2024/05/01 09:15',
    dims: '5464 × 8192 px',
    sizes: 'JPG 2.00 MB ／ CR3 30.00 MB ／ DNG 512 B',
    gps: '35.65810, -139.70100',
    photographer: 'Aiko',
    copyright: '(c) Aiko',
  });
});

test('exifLines: lines by their rules', () => {
  const line = (r, field, natW, natH) => exifLines({ raws: [] }, r, natW, natH)[field];
  const cases = [
    // camera
    ['make and model', { make: 'NIKON CORPORATION', model: 'NIKON Z 6' }, 'cam', 'NIKON CORPORATION NIKON Z 6'],
    ['model beginning with the make, any case', { make: 'canon ', model: ' Canon EOS R5' }, 'cam', 'Canon EOS R5'],
    ['model alone', { model: 'X-T5', make: 7 }, 'cam', 'X-T5'],
    ['neither', {}, 'cam', ''],
    // shooting
    ['35 mm focal length when the focal length is 0', { focal: 0, focal35: 75 }, 'shoot', '焦点 75mm（35mm換算）'],
    ['nothing to show', {}, 'shoot', null],
    // size
    ['pixel size without natural size', { px: 6000, py: 4000 }, 'dims', '6000 × 4000 px'],
    ['no size', { px: 6000 }, 'dims', null],
    // lens
    ['a numeric lens gives way to the maker-note lens', { lens: '65535', mnLens: 'smc PENTAX-DA 18-55mm' }, 'lens', 'smc PENTAX-DA 18-55mm'],
    ['two numbers count as numeric', { lens: '61 182', mnLens: 'Lens B' }, 'lens', 'Lens B'],
    ['a numeric lens stays without a maker-note lens', { lens: '65535' }, 'lens', '65535'],
    ['a text lens is kept', { lens: 'XF23mmF1.4 R', mnLens: 'other' }, 'lens', 'XF23mmF1.4 R'],
    ['maker-note lens alone', { mnLens: 'Lens C' }, 'lens', 'Lens C'],
    // people
    ['owner first', { ownerName: 'O', artist: 'A', mnOwner: 'M' }, 'photographer', 'O'],
    ['maker-note owner last', { ownerName: '', artist: 5, mnOwner: 'M' }, 'photographer', 'M'],
    ['copyright that is no text', { copyright: 12 }, 'copyright', null],
    // position
    ['a latitude alone gives no line', { lat: 35 }, 'gps', null],
    ['zero coordinates are a position', { lat: 0, lon: 0 }, 'gps', '0.00000, 0.00000'],
    ['date', { datetime: 'unknown' }, 'datetime', 'unknown'],
  ];
  for (const [name, r, field, expected] of cases) assert.equal(line(r, field), expected, name);
  assert.equal(line({ px: 1, py: 2 }, 'dims', 30, 40), '30 × 40 px', 'natural size wins');
  assert.equal(exifLines({ raws: [] }, {}).sizes, null);
});
