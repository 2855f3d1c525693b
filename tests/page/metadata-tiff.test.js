'use strict';
// TIFF reader and JPEG marker walk on byte fixtures built here.
const test = require('node:test');
const assert = require('node:assert/strict');
const { TYPE, buildTiff, dms, segment, buildJpeg, loadReader, plain } = require('./tiff-writer.js');

const page = loadReader();
const parseExifBuffer = page.module('metadata/jpeg').parseExifBuffer;
const parseTiff = page.module('metadata/tiff').parseTiff;

const readTiff = (tiff) => plain(parseTiff(new DataView(tiff.buffer, tiff.byteOffset, tiff.length), 0, {}));
const ascii = (tag, value, extra = {}) => ({ tag, type: TYPE.ASCII, value, ...extra });

function standardTiff(le) {
  return buildTiff({
    le,
    ifd0: [
      ascii(0x010F, 'Canon'), ascii(0x0110, 'EOS R5'), { tag: 0x0112, type: TYPE.SHORT, value: 6 },
      { tag: 0x0100, type: TYPE.LONG, value: 8192 }, { tag: 0x0101, type: TYPE.SHORT, value: 5464 },
      ascii(0x0132, '2024:05:01 09:00:00'), ascii(0x013B, 'Aiko'), ascii(0x8298, '(c) Aiko'),
    ],
    exif: [
      { tag: 0x829A, type: TYPE.RATIONAL, value: [1, 250] }, { tag: 0x829D, type: TYPE.RATIONAL, value: [28, 10] },
      { tag: 0x8827, type: TYPE.SHORT, value: [400, 800] }, ascii(0x9003, '2024:05:01 09:15:30'),
      { tag: 0x920A, type: TYPE.RATIONAL, value: [50, 1] }, { tag: 0xA002, type: TYPE.LONG, value: 8192 },
      { tag: 0xA003, type: TYPE.LONG, value: 5464 }, { tag: 0xA405, type: TYPE.SHORT, value: 75 },
      ascii(0xA430, 'Owner'), ascii(0xA434, 'RF50mm F1.2 L USM'),
    ],
    gps: [ascii(1, 'N'), { tag: 2, ...dms(35, 39, 29.16) }, ascii(3, 'W'), { tag: 4, ...dms(139, 42, 3.6) }],
  });
}

test('both byte orders read the same record', () => {
  const expected = {
    make: 'Canon', model: 'EOS R5', orientation: 6, px: 8192, py: 5464, datetime: '2024:05:01 09:15:30',
    artist: 'Aiko', copyright: '(c) Aiko', exposure: 1 / 250, fnumber: 2.8, iso: 400, focal: 50,
    focal35: 75, ownerName: 'Owner', lens: 'RF50mm F1.2 L USM', latRef: 'N', lonRef: 'W',
  };
  for (const le of [true, false]) {
    const r = readTiff(standardTiff(le));
    const { lat, lon, ...rest } = r;
    assert.deepEqual(rest, expected, le ? 'II' : 'MM');
    assert.equal(lat.toFixed(5), '35.65810');
    assert.equal(lon.toFixed(5), '-139.70100');
  }
});

test('a header that is not "II" is read as big-endian', () => {
  const tiff = standardTiff(false);
  tiff.write('XY', 0, 'latin1');
  assert.equal(readTiff(tiff).make, 'Canon');
});

test('value rules by type, inline and at an offset', () => {
  const cases = [
    // [type, value entry, expected orientation field]
    ['BYTE', { type: TYPE.BYTE, value: [7] }, 7],
    ['SHORT inline, first of two', { type: TYPE.SHORT, value: [3, 9] }, 3],
    ['LONG at an offset, first of two', { type: TYPE.LONG, value: [5, 9] }, 5],
    ['RATIONAL', { type: TYPE.RATIONAL, value: [9, 2] }, 4.5],
    ['RATIONAL with zero denominator', { type: TYPE.RATIONAL, value: [9, 0] }, 0],
    ['SRATIONAL', { type: TYPE.SRATIONAL, value: [-9, 2] }, -4.5],
    ['ASCII inline', { type: TYPE.ASCII, value: 'ab' }, 'ab'],
    ['ASCII at an offset', { type: TYPE.ASCII, value: 'abcdefg' }, 'abcdefg'],
    ['UNDEFINED gives no value', { type: TYPE.UNDEFINED, value: [1] }, undefined],
    ['FLOAT gives no value', { type: TYPE.FLOAT, raw: Buffer.alloc(4), count: 1 }, undefined],
    ['SLONG gives no value', { type: TYPE.SLONG, value: [1] }, undefined],
    ['a count running past the end gives no value', { type: TYPE.SHORT, count: 100, offset: 20 }, undefined],
  ];
  for (const [name, entry, expected] of cases) {
    for (const le of [true, false]) {
      const r = readTiff(buildTiff({ le, ifd0: [{ tag: 0x0112, ...entry }] }));
      assert.equal(r.orientation, expected, `${name} (${le ? 'II' : 'MM'})`);
    }
  }
});

test('texts: one character per byte, NUL or count ends them, white space trimmed', () => {
  const cases = [
    ['without NUL ends after its count', ascii(0x010F, 'NIKON', { noNul: true }), 'NIKON'],
    ['NUL inside the count ends it', ascii(0x010F, 'SONY\0junk'), 'SONY'],
    ['bytes above 0x7F', ascii(0x010F, 'Caf\xE9 \xC5'), 'Caf\xE9 \xC5'],
    ['trimmed of tabs, line ends, blanks and 0xA0', ascii(0x010F, '\t\xA0 Leica \r\n'), 'Leica'],
    ['may come out empty', ascii(0x010F, '   '), ''],
  ];
  for (const [name, entry, expected] of cases) assert.equal(readTiff(buildTiff({ ifd0: [entry] })).make, expected, name);
});

test('DateTimeOriginal replaces DateTime; PixelXDimension replaces ImageWidth', () => {
  const r = readTiff(standardTiff(true));
  assert.equal(r.datetime, '2024:05:01 09:15:30');
  const r2 = readTiff(buildTiff({
    ifd0: [{ tag: 0x0100, type: TYPE.SHORT, value: 100 }, { tag: 0x0100, type: TYPE.SHORT, value: 200 },
      ascii(0x0132, '2020:01:01 00:00:00')],
    exif: [{ tag: 0xA002, type: TYPE.SHORT, value: 300 }],
  }));
  assert.equal(r2.px, 300, 'Exif size wins');
  assert.equal(r2.datetime, '2020:01:01 00:00:00', 'DateTime without DateTimeOriginal');
  assert.equal(readTiff(buildTiff({
    ifd0: [{ tag: 0x0100, type: TYPE.SHORT, value: 100 }, { tag: 0x0100, type: TYPE.SHORT, value: 200 }],
  })).px, 100, 'IFD0 width taken only while missing');
});

test('GPS: sign rule, counts, denominators', () => {
  const gpsTiff = (gps) => readTiff(buildTiff({ ifd0: [ascii(0x010F, 'X')], gps }));
  const lat = { tag: 2, ...dms(35, 39, 29.16) };
  const lon = { tag: 4, ...dms(139, 42, 3.6) };
  const round = (x) => (x === undefined ? undefined : Number(x.toFixed(5)));
  const cases = [
    ['S and W negate', [ascii(1, 'S'), lat, ascii(3, 'W'), lon], -35.6581, -139.701],
    ['N and E keep the sign', [ascii(1, 'N'), lat, ascii(3, 'E'), lon], 35.6581, 139.701],
    ['lower-case s and w are not recognised', [ascii(1, 's'), lat, ascii(3, 'w'), lon], 35.6581, 139.701],
    ['a latitude without longitude keeps its sign', [ascii(1, 'S'), lat], 35.6581, undefined],
    ['a count below 3 gives no coordinate',
      [ascii(1, 'S'), { tag: 2, type: TYPE.RATIONAL, value: [[35, 1], [39, 1]] }, lon], undefined, 139.701],
    ['a zero denominator in minutes counts as 0',
      [{ tag: 2, type: TYPE.RATIONAL, value: [[35, 1], [39, 0], [3600, 1]] }, lon], 36, 139.701],
    // a coordinate whose degrees are undefined is no position at all
    ['a zero denominator in degrees gives no coordinate',
      [{ tag: 2, type: TYPE.RATIONAL, value: [[0, 0], [0, 0], [0, 0]] }, lon], undefined, 139.701],
    ['rationals outside the buffer give no coordinate', [{ tag: 2, type: TYPE.RATIONAL, count: 3, offset: 9999 }, lon],
      undefined, 139.701],
  ];
  for (const [name, gps, expLat, expLon] of cases) {
    const r = gpsTiff(gps);
    assert.equal(round(r.lat), expLat, `${name}: lat`);
    assert.equal(round(r.lon), expLon, `${name}: lon`);
    assert.equal(r.make, 'X', `${name}: rest of the record stands`);
  }
});

test('damaged values are missing and the rest of the record stands', () => {
  const cut = (tiff, length) => readTiff(tiff.subarray(0, length));
  const tiff = buildTiff({ ifd0: [ascii(0x010F, 'Canon'), ascii(0x0110, 'A long model name past the cut')] });
  // the model's text lies at the end of the buffer; cut inside it, before its NUL
  const r = cut(tiff, tiff.length - 8);
  assert.equal(r.make, 'Canon');
  assert.equal(r.model, undefined);

  const pastEnd = readTiff(buildTiff({
    ifd0: [ascii(0x010F, 'Canon'), { tag: 0x0110, type: TYPE.ASCII, count: 40, offset: 5000 },
      { tag: 0x0112, type: TYPE.SHORT, value: 3 }],
  }));
  assert.deepEqual(pastEnd, { make: 'Canon', orientation: 3 }, 'a text offset past the end');

  // a text whose count runs past the end but whose NUL lies inside is read to its NUL
  const early = buildTiff({ ifd0: [ascii(0x010F, 'Canon')] });
  early.writeUInt32LE(1000, 8 + 2 + 4);
  assert.equal(readTiff(early).make, 'Canon');

  const missingDoesNotReplace = readTiff(buildTiff({
    ifd0: [ascii(0x0132, '2020:01:01 00:00:00')],
    exif: [{ tag: 0x9003, type: TYPE.ASCII, count: 20, offset: 7000 }],
  }));
  assert.equal(missingDoesNotReplace.datetime, '2020:01:01 00:00:00');
});

test('directory walks: entry counts past the end, loops, IFD1 never read', () => {
  const tiff = buildTiff({ ifd0: [ascii(0x010F, 'Canon'), { tag: 0x0112, type: TYPE.SHORT, value: 8 }] });
  tiff.writeUInt16LE(0xFFFF, 8);
  const r = readTiff(tiff);
  assert.equal(r.make, 'Canon', 'entries that fit are read');
  assert.equal(r.orientation, 8);

  // Exif pointer back to IFD0, GPS pointer to the Exif directory, IFD0 linking to itself
  const looped = buildTiff({
    ifd0: [ascii(0x010F, 'Nikon'), { tag: 0x8769, type: TYPE.LONG, offset: 8 }, { tag: 0x8825, type: TYPE.LONG, offset: 8 }],
    nextIfd: 8,
  });
  assert.equal(readTiff(looped).make, 'Nikon');

  const ifd1 = buildTiff({ ifd0: [ascii(0x0110, 'main')] });
  const second = Buffer.from([1, 0, 0x0F, 0x01, 2, 0, 4, 0, 0, 0, 0x41, 0x42, 0x43, 0, 0, 0, 0, 0]);
  ifd1.writeUInt32LE(ifd1.length, 8 + 2 + 12);
  assert.equal(readTiff(Buffer.concat([ifd1, second])).make, undefined, 'the next-directory link is not followed');

  assert.deepEqual(readTiff(Buffer.from('II*\0\x08\0\0', 'latin1')), {}, 'shorter than a header');
  assert.deepEqual(readTiff(Buffer.from('II*\0\xff\0\0\0', 'latin1')), {}, 'IFD0 past the end');
});

test('maker-note hooks get the entry and the reader context', () => {
  const reader = loadReader();
  const calls = [];
  reader.context.calls = calls;
  reader.run(`parseOtherMN = (entryPos, t) => calls.push(['other', entryPos, t.u32(entryPos + 4), t.out.make, t.le, t.tiffStart]);
    parseCanonMN = (entryPos, t) => calls.push(['canon', entryPos, t.out.make]);
    finalizeMnAf = (t) => calls.push(['final', t.out.lat, t.out.latRef]);`);
  const makerNote = { tag: 0x927C, type: TYPE.UNDEFINED, value: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] };
  const tiffFor = (make) => buildTiff({ ifd0: [ascii(0x010F, make)], exif: [makerNote],
    gps: [ascii(1, 'S'), { tag: 2, ...dms(10, 0, 0) }, ascii(3, 'E'), { tag: 4, ...dms(20, 0, 0) }] });
  const read = (tiff) => reader.module('metadata/tiff').parseTiff(new DataView(tiff.buffer, tiff.byteOffset, tiff.length), 0, {});
  const nikon = tiffFor('NIKON');
  const exifDir = nikon.readUInt32LE(8 + 2 + 12 + 8);
  read(nikon);
  assert.deepEqual(plain(calls), [['other', exifDir + 2, 10, 'NIKON', true, 0], ['final', 10, 'S']],
    'hook 2 runs before the sign fix');
  calls.length = 0;
  read(tiffFor('Canon'));
  assert.equal(calls[0][0], 'canon');

  assert.equal(plain(read(nikon)).errors, undefined);
  reader.run("parseOtherMN = () => { throw new RangeError('offset outside the bounds'); };");
  const r = plain(read(nikon));
  assert.equal(r.make, 'NIKON', 'a failing maker-note reader leaves the standard fields');
  assert.equal(r.lat, -10);
  assert.deepEqual(r.errors, ['MakerNote: RangeError: offset outside the bounds'], 'the failure is on the result');
  reader.run("finalizeMnAf = () => { throw new TypeError('no points'); };");
  assert.deepEqual(plain(read(nikon)).errors,
    ['MakerNote: RangeError: offset outside the bounds', 'focus points: TypeError: no points']);
});

test('JPEG marker walk', () => {
  const tiff = buildTiff({ ifd0: [ascii(0x010F, 'Canon')] });
  const xmp = segment(0xE1, Buffer.from('http://ns.adobe.com/xap/1.0/\0<x/>', 'latin1'));
  const cases = [
    ['not a JPEG', Buffer.from('GIF89a....', 'latin1'), {}],
    ['fewer than 4 bytes', Buffer.from([0xFF, 0xD8, 0xFF]), {}],
    ['baseline frame and Exif', buildJpeg({ tiffs: [tiff], sof: { w: 640, h: 480 } }), { make: 'Canon', imgW: 640, imgH: 480 }],
    ['progressive frame without Exif', buildJpeg({ sof: { marker: 0xC2, w: 320, h: 200 } }), { imgW: 320, imgH: 200 }],
    ['an SOF1 frame gives no size', buildJpeg({ sof: { marker: 0xC1, w: 320, h: 200 } }), {}],
    ['an XMP APP1 is skipped', buildJpeg({ before: [xmp], tiffs: [tiff] }), { make: 'Canon' }],
  ];
  for (const [name, bytes, expected] of cases) assert.deepEqual(plain(parseExifBuffer(bytes)), expected, name);

  const afterScan = Buffer.concat([buildJpeg({ tiffs: [tiff] }).subarray(0, -2), segment(0xC0, Buffer.alloc(15, 1))]);
  assert.deepEqual(plain(parseExifBuffer(afterScan)), { make: 'Canon' }, 'the walk stops at the start of scan');

  const shortLength = Buffer.concat([buildJpeg({ tiffs: [tiff] }).subarray(0, 2 + 4 + 6 + tiff.length),
    Buffer.from([0xFF, 0xC0, 0x00, 0x01]), Buffer.alloc(16)]);
  assert.deepEqual(plain(parseExifBuffer(shortLength)), { make: 'Canon' }, 'a length below 2 ends the walk');
  const notMarker = Buffer.concat([buildJpeg({ tiffs: [tiff] }).subarray(0, 2 + 4 + 6 + tiff.length),
    Buffer.from([0x12, 0xC0, 0x00, 0x11]), Buffer.alloc(16)]);
  assert.deepEqual(plain(parseExifBuffer(notMarker)), { make: 'Canon' }, 'a byte that is not a marker ends the walk');

  // "Exif" cut inside the last 8 bytes of the buffer
  const cutSignature = Buffer.from([0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 0x45, 0x78]);
  assert.deepEqual(plain(parseExifBuffer(cutSignature)), {});
});

test('two Exif segments: later values win, coordinates keep their sign', () => {
  const first = buildTiff({ ifd0: [ascii(0x010F, 'Old'), ascii(0x0110, 'M1')],
    gps: [ascii(1, 'S'), { tag: 2, ...dms(10, 0, 0) }, ascii(3, 'W'), { tag: 4, ...dms(20, 0, 0) }] });
  const second = buildTiff({ ifd0: [ascii(0x010F, 'New')] });
  const r = plain(parseExifBuffer(buildJpeg({ tiffs: [first, second] })));
  assert.equal(r.make, 'New');
  assert.equal(r.model, 'M1');
  assert.equal(r.lat, -10);
  assert.equal(r.lon, -20);
  const lonAgain = buildTiff({ gps: [ascii(3, 'W'), { tag: 4, ...dms(30, 0, 0) }] });
  const r2 = plain(parseExifBuffer(buildJpeg({ tiffs: [first, lonAgain] })));
  assert.deepEqual([r2.lat, r2.lon], [-10, -30], 'a coordinate read again gets its sign once');
});

test('a TIFF offset beyond its APP1 segment is read when inside the buffer', () => {
  const tiff = buildTiff({ ifd0: [ascii(0x010F, 'A maker name of some length')] });
  const jpeg = buildJpeg({ tiffs: [tiff.subarray(0, 30)] });
  // move the text past the segment: it now lies in the scan data, at the same TIFF offset
  const tiffStart = 2 + 4 + 6;
  const textOffset = tiff.readUInt32LE(8 + 2 + 8);
  const shifted = Buffer.concat([jpeg, Buffer.alloc(200)]);
  tiff.copy(shifted, tiffStart + textOffset, textOffset);
  assert.equal(parseExifBuffer(shifted).make, 'A maker name of some length');
});
