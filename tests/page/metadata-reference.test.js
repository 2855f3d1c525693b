'use strict';
// Every fixture file read by parseExif and by exiftool (one run, main document only); every field
// that differs must be in the table below, with our value and the reason.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');

const { FIXTURES } = require('../fixtures');
const FOLDERS = ['camera-jpeg', 'reduced', 'raw'];
const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;

// our field ← exiftool's tag (family 1 group names; the first present one counts)
const REFERENCE_TAGS = {
  make: ['IFD0:Make'],
  model: ['IFD0:Model'],
  datetime: ['ExifIFD:DateTimeOriginal', 'IFD0:ModifyDate'],
  orientation: ['IFD0:Orientation'],
  exposure: ['ExifIFD:ExposureTime'],
  fnumber: ['ExifIFD:FNumber'],
  iso: ['ExifIFD:ISO'],
  focal: ['ExifIFD:FocalLength'],
  focal35: ['ExifIFD:FocalLengthIn35mmFormat'],
  lens: ['ExifIFD:LensModel'],
  artist: ['IFD0:Artist'],
  copyright: ['IFD0:Copyright'],
  ownerName: ['ExifIFD:OwnerName'],
  lat: ['Composite:GPSLatitude'],
  lon: ['Composite:GPSLongitude'],
  px: ['ExifIFD:ExifImageWidth', 'IFD0:ImageWidth'],
  py: ['ExifIFD:ExifImageHeight', 'IFD0:ImageHeight'],
  imgW: ['File:ImageWidth'],
  imgH: ['File:ImageHeight'],
};

const EMPTY_CMT_TEXT = 'the CR3 block reader gives no value for an empty text; exiftool shows the empty text';
const NO_FRAME = 'the frame size comes from a JPEG frame header only; exiftool gives the raw image size';
// [file, field, our value, why]
const EXPLAINED = [
  ['camera-jpeg/Nikon_D5000.jpg', 'lat', 48.888726333,
    'seconds stored as 0/0 count as 0; exiftool gives no coordinate for an undefined part'],
  ['camera-jpeg/Nikon_D5000.jpg', 'lon', 21.043251167, 'as lat'],
  ['reduced/CanonRaw.cr3', 'artist', undefined, EMPTY_CMT_TEXT],
  ['reduced/CanonRaw.cr3', 'copyright', undefined, EMPTY_CMT_TEXT],
  ['reduced/CanonRaw.cr3', 'ownerName', undefined, EMPTY_CMT_TEXT],
  ['raw/Canon-R6-pruned.CR3', 'ownerName', undefined, EMPTY_CMT_TEXT],
  ['raw/nikon-issue247-1.nef', 'imgW', undefined, NO_FRAME],
  ['raw/nikon-issue247-1.nef', 'imgH', undefined, NO_FRAME],
  ['raw/nikon-issue247-2.nef', 'imgW', undefined, NO_FRAME],
  ['raw/nikon-issue247-2.nef', 'imgH', undefined, NO_FRAME],
];

function sameValue(ours, theirs) {
  if (typeof ours === 'number' && typeof theirs === 'number') {
    return Math.abs(ours - theirs) <= 1e-6 * Math.max(1, Math.abs(theirs)); // exiftool prints 10 digits
  }
  return ours === theirs;
}

function runExiftool() {
  const tags = [...new Set(Object.values(REFERENCE_TAGS).flat())].map((t) => `-${t}`);
  const dirs = FOLDERS.map((d) => path.join(FIXTURES, d));
  // -G3:1 prefixes values of embedded documents with "DocN:", so only the main document matches
  const json = execFileSync('exiftool', ['-j', '-n', '-G3:1', '-q', ...tags, ...dirs], { maxBuffer: 1 << 26 });
  return JSON.parse(json.toString('utf8'));
}

test('fixture files read like exiftool reads them, except where the table says why', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const reference = runExiftool();
  assert.ok(reference.length >= 40, 'every fixture folder was read');
  const differences = [];
  for (const entry of reference) {
    const rel = path.relative(FIXTURES, entry.SourceFile).split(path.sep).join('/');
    const bytes = fs.readFileSync(entry.SourceFile);
    const ours = plain(await loadReader().get('parseExif')(countingFile(path.basename(rel), bytes)));
    for (const [field, tags] of Object.entries(REFERENCE_TAGS)) {
      const theirs = tags.map((t) => entry[t]).find((x) => x !== undefined);
      if (!sameValue(ours[field], theirs)) differences.push([rel, field, ours[field], theirs]);
    }
  }
  const explained = new Map(EXPLAINED.map(([file, field, value]) => [`${file} ${field}`, value]));
  for (const [file, field, value, theirs] of differences) {
    const key = `${file} ${field}`;
    assert.ok(explained.has(key), `unexplained difference: ${key}: ours ${JSON.stringify(value)}, exiftool ${JSON.stringify(theirs)}`);
    assert.ok(sameValue(value, explained.get(key)) || (value === undefined && explained.get(key) === undefined), key);
  }
  const seen = new Set(differences.map(([file, field]) => `${file} ${field}`));
  for (const key of explained.keys()) assert.ok(seen.has(key), `the table lists a difference that is gone: ${key}`);
});
