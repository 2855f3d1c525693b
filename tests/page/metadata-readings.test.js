'use strict';
// The scan's reading of a JPEG (what the background scan records, without the rest of the EXIF
// table and the maker notes) against the whole reading, and how the cache serves the two.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');

const { FIXTURES } = require('../fixtures');
const SCAN_FIELDS = ['make', 'model', 'orientation', 'datetime', 'px', 'py', 'imgW', 'imgH', 'lat', 'lon', 'latRef', 'lonRef'];
const pick = (record, fields) => Object.fromEntries(fields.filter((f) => record[f] !== undefined).map((f) => [f, record[f]]));

const jpegFixtures = () => ['camera-jpeg', 'reduced'].flatMap((dir) => fs.readdirSync(path.join(FIXTURES, dir))
  .filter((name) => /\.jpe?g$/i.test(name)).map((name) => path.join(FIXTURES, dir, name)));
const headOf = (file) => fs.readFileSync(file).subarray(0, 262144);

test('the scan reading of every JPEG fixture gives the whole reading\'s scan fields and nothing more', () => {
  const parseExifBuffer = loadReader().get('parseExifBuffer');
  let withMakerNote = 0;
  for (const file of jpegFixtures()) {
    const head = headOf(file);
    const whole = plain(parseExifBuffer(head));
    const scan = plain(parseExifBuffer(head, undefined, 'scan'));
    assert.deepEqual(scan, pick(whole, SCAN_FIELDS), path.basename(file));
    if (whole.makerNote) withMakerNote += 1;
  }
  assert.ok(withMakerNote > 10, 'the fixtures hold maker notes the scan reading leaves out');
});

test('parseExif: a scan reading is cached for the scan only; a whole reading reads the file again', async () => {
  const reader = loadReader();
  const parseExif = reader.module('metadata/read').parseExif;
  const cachedJpegMetadata = reader.module('metadata/read').cachedJpegMetadata;
  const bytes = headOf(path.join(FIXTURES, 'camera-jpeg', 'Canon_EOS_1000D.jpg'));

  const jpg = countingFile('IMG_1.JPG', bytes);
  const scan = await parseExif(jpg, undefined, 'scan');
  assert.equal(scan.make, 'Canon');
  assert.equal(scan.makerNote, undefined);
  assert.equal(await parseExif(jpg, undefined, 'scan'), scan, 'the scan reading comes back to the scan');
  assert.equal(cachedJpegMetadata(jpg), null, 'the scan reading is not the whole record');
  assert.equal(jpg.reads.length, 1);

  const whole = await parseExif(jpg);
  assert.equal(jpg.reads.length, 2, 'the whole reading reads again');
  assert.equal(whole.makerNote, true);
  assert.ok(whole.exposure > 0);
  assert.equal(await parseExif(jpg), whole);
  assert.equal(await parseExif(jpg, undefined, 'scan'), whole, 'the whole record serves the scan too');
  assert.equal(cachedJpegMetadata(jpg), whole);
  assert.equal(jpg.reads.length, 2);

  // A scan reading that ends after a whole one keeps the whole record in the cache.
  const other = countingFile('IMG_2.JPG', bytes);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const slice = other.slice;
  other.slice = (start, end) => {
    const part = slice(start, end);
    if (other.reads.length > 1) return part;
    return { arrayBuffer: () => held.then(() => part.arrayBuffer()) };
  };
  const late = parseExif(other, undefined, 'scan');
  const first = await parseExif(other);
  release();
  assert.equal(await late, first, 'the late scan reading gives the whole record');
  assert.equal(await parseExif(other), first);
  assert.equal(other.reads.length, 2);

  const raw = countingFile('IMG_3.CR2', fs.readFileSync(path.join(FIXTURES, 'reduced', 'CanonRaw.cr2')));
  const body = await parseExif(raw, 'raw:img_3', 'scan');
  assert.equal(await parseExif(raw, 'raw:img_3'), body, 'a RAW body is read whole for the scan');
  assert.equal(raw.reads.length, 1);
});
