'use strict';
// The focus points of the fixture files against exiftool's maker-note tags.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');

const { FIXTURES } = require('../fixtures');
const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;
const TAGS = ['FujiFilm:FocusPixel', 'Panasonic:AFPointPosition', 'Nikon:AFInfo2Version', 'Nikon:AFAreaXPosition',
  'ExifIFD:ExifImageWidth', 'ExifIFD:ExifImageHeight'];

// file → what its maker note gives: a point (checked against exiftool), "nodata", or the note alone
const EXPECTED = [
  ['camera-jpeg/Nikon_D90.jpg', 'nodata'], // AFInfo2 0100 with contrast-detect AF off
  ['reduced/NikonD70.jpg', 'note'],
  ['reduced/NikonD2Hs.jpg', 'note'],
  ['reduced/Nikon.jpg', 'note'], // E775
  ['camera-jpeg/FujiFilm_FinePix2650.jpg', 'point'],
  ['camera-jpeg/FujiFilm_FinePixS5500.jpg', 'point'],
  ['reduced/FujiFilm.jpg', 'nodata'], // FinePix 2400Z: no FocusPixel
  ['camera-jpeg/Panasonic_DMC-LX3_Lumix.jpg', 'point'],
  ['reduced/Panasonic.rw2', 'point'],
];

/** exiftool's focus point of a file as fractions, or null. */
function theirPoint(entry) {
  if (entry['FujiFilm:FocusPixel']) {
    const [x, y] = entry['FujiFilm:FocusPixel'].split(' ').map(Number);
    return [x / entry['ExifIFD:ExifImageWidth'], y / entry['ExifIFD:ExifImageHeight']];
  }
  if (entry['Panasonic:AFPointPosition']) return entry['Panasonic:AFPointPosition'].split(' ').map(Number);
  return null;
}

test('maker-note focus points of the fixture files match exiftool', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const files = EXPECTED.map(([rel]) => path.join(FIXTURES, rel));
  const reference = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-G1', ...TAGS.map((t) => `-${t}`), ...files]).toString('utf8'));
  const parseExif = loadReader().get('parseExif');
  for (const [[rel, kind], entry] of EXPECTED.map((e, i) => [e, reference[i]])) {
    const r = plain(await parseExif(countingFile(path.basename(rel), fs.readFileSync(path.join(FIXTURES, rel)))));
    if (kind !== 'point') assert.equal(r.makerNote, true, rel);
    assert.equal(r._mnAf, undefined, rel);
    if (kind === 'note') {
      assert.equal(entry['Nikon:AFAreaXPosition'], undefined, `${rel}: exiftool reads no AF area`);
      assert.equal(r.af, undefined, rel);
      assert.equal(r.afInfo, undefined, rel);
    } else if (kind === 'nodata') {
      assert.equal(theirPoint(entry), null, `${rel}: exiftool reads no point`);
      assert.equal(r.afInfo.note, 'nodata', rel);
      assert.equal(r.af, undefined, rel);
    } else {
      const [x, y] = theirPoint(entry);
      assert.equal(r.af.display.length, 1, rel);
      assert.ok(Math.abs(r.af.display[0].x - x) < 1e-9 && Math.abs(r.af.display[0].y - y) < 1e-9, `${rel}: (${x}, ${y})`);
    }
  }
});
