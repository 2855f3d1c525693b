'use strict';
// The Canon focus points, owner names and CR3 names of the fixture files against exiftool's
// maker-note tags (AF positions, sizes, in-focus and selected masks, point counts).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');
const { FIXTURES } = require('../fixtures');
const { hasExiftool, AF_TAGS, exiftoolTags, theirPoints, anyInFocus } = require('./canon-exiftool.js');

const TAGS = [...AF_TAGS, 'Canon:OwnerName', 'Canon:LensModel'];

// file → what the reader must show beyond exiftool's points
const FILES = [
  ['reduced/Canon.jpg', 'EOS 300D: nothing in focus, total 7, valid 7'],
  ['reduced/CanonRaw.cr2', '350D: the centre point'],
  ['reduced/Canon1DmkIII.jpg', '1D Mark III: the point of bit 13'],
  ['camera-jpeg/Canon_EOS_1000D.jpg', '1000D: orientation 6, turned'],
  ['camera-jpeg/Canon_EOS_REBEL_T3i.jpg', 'T3i: 9 selected, 5 in focus; the note moved (footer base)'],
  ['camera-jpeg/Canon_PowerShot_A720_IS.jpg', 'A720 IS: one sized area of nine'],
  ['camera-jpeg/Canon_PowerShot_S230.jpg', 'S230: primary point 1, y downwards'],
  ['reduced/CanonRaw.cr3', 'M50: four-array body, n 143, slot 0'],
  ['raw/Canon-R6-pruned.CR3', 'R6: 1053 zones, valid 0, empty'],
  ['camera-jpeg/Canon_EOS_7D.jpg', '7D: no AF data'],
  ['raw/canon_eos_6d.dng', '6D DNG: no AF data'],
];

test('Canon focus points of the fixture files match exiftool', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const files = FILES.map(([rel]) => path.join(FIXTURES, rel));
  const reference = exiftoolTags(files, TAGS);
  const parseExif = loadReader().get('parseExif');
  for (const [[rel, label], e] of FILES.map((f, i) => [f, reference[i]])) {
    const r = plain(await parseExif(countingFile(path.basename(rel), fs.readFileSync(path.join(FIXTURES, rel)))));
    if (e['Canon:NumAFPoints'] === undefined) {
      assert.equal(r.af, undefined, label);
      assert.equal(r.afInfo, undefined, label);
      continue;
    }
    assert.deepEqual([r.af.total, r.af.valid], [e['Canon:NumAFPoints'], e['Canon:ValidAFPoints']], label);
    assert.equal(r.afInfo.hasCoords, true, label);
    const theirs = theirPoints(e);
    assert.equal(r.af.display.length, theirs.length, `${label}: number of points`);
    theirs.forEach((p, i) => {
      const mine = r.af.display[i];
      assert.ok(Math.abs(mine.x - p.x) < 1e-9 && Math.abs(mine.y - p.y) < 1e-9, `${label}: point ${i} (${mine.x}, ${mine.y}) vs (${p.x}, ${p.y})`);
      assert.equal(mine.selected, p.selected, `${label}: point ${i} selected`);
    });
    // with nothing in focus the primary point stands in for it
    if (anyInFocus(e)) {
      assert.deepEqual(r.af.display.map((p) => p.focus), theirs.map((p) => p.focus), `${label}: in focus`);
    }
  }
});

test('Canon owner names and the CR3 model and lens match exiftool', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const files = FILES.map(([rel]) => path.join(FIXTURES, rel));
  const reference = JSON.parse(execFileSync('exiftool', ['-j', '-G1', '-Canon:OwnerName', '-Canon:LensModel', '-IFD0:Model', ...files]).toString('utf8'));
  const parseExif = loadReader().get('parseExif');
  for (const [[rel, label], e] of FILES.map((f, i) => [f, reference[i]])) {
    const r = plain(await parseExif(countingFile(path.basename(rel), fs.readFileSync(path.join(FIXTURES, rel)))));
    assert.equal(r.mnOwner, e['Canon:OwnerName'] || undefined, `${label}: owner`);
    assert.equal(r.model, e['IFD0:Model'], `${label}: model`);
    if (rel.endsWith('.CR3') || rel.endsWith('.cr3')) assert.equal(r.lens, e['Canon:LensModel'], `${label}: lens`);
  }
});
