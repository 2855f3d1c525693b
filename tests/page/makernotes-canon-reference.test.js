'use strict';
// The Canon focus points, owner names and CR3 names of the fixture files against exiftool's
// maker-note tags (AF positions, sizes, in-focus and selected masks, point counts).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');
const { FIXTURES } = require('../fixtures');

const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;
const TAGS = ['IFD0:Model', 'IFD0:Orientation', 'Canon:OwnerName', 'Canon:LensModel', 'Canon:NumAFPoints',
  'Canon:ValidAFPoints', 'Canon:AFImageWidth', 'Canon:AFImageHeight', 'Canon:AFAreaXPositions',
  'Canon:AFAreaYPositions', 'Canon:AFAreaWidths', 'Canon:AFAreaHeights', 'Canon:AFAreaWidth', 'Canon:AFAreaHeight',
  'Canon:AFPointsInFocus', 'Canon:AFPointsSelected', 'Canon:PrimaryAFPoint'];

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

const list = (v) => (v === undefined ? [] : String(v).split(' ').map(Number));
const bit = (words, i) => ((words[i >> 4] || 0) >> (i & 15)) & 1;

/** exiftool's in-focus and selected points as fractions of the upright image. */
function theirPoints(e) {
  const n = e['Canon:NumAFPoints'];
  const xs = list(e['Canon:AFAreaXPositions']);
  const ys = list(e['Canon:AFAreaYPositions']);
  const widths = list(e['Canon:AFAreaWidths'] ?? e['Canon:AFAreaWidth']);
  const focus = list(e['Canon:AFPointsInFocus']);
  const selected = list(e['Canon:AFPointsSelected']);
  const primary = e['Canon:PrimaryAFPoint'];
  const yDown = !String(e['IFD0:Model']).includes('EOS');
  const pts = [];
  for (let i = 0; i < n; i++) {
    const isSelected = selected.length ? bit(selected, i) === 1 : primary === i;
    const inFocus = bit(focus, i) === 1;
    if (!(inFocus || isSelected) || (widths.length === n && widths[i] === 0)) continue;
    const sx = 0.5 + xs[i] / e['Canon:AFImageWidth'];
    const dy = ys[i] / e['Canon:AFImageHeight'];
    const sy = yDown ? 0.5 + dy : 0.5 - dy;
    const [x, y] = e['IFD0:Orientation'] === 6 ? [1 - sy, sx] : [sx, sy];
    pts.push({ x, y, selected: isSelected, focus: inFocus });
  }
  return pts;
}

test('Canon focus points of the fixture files match exiftool', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const files = FILES.map(([rel]) => path.join(FIXTURES, rel));
  const reference = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-G1', ...TAGS.map((t) => `-${t}`), ...files]).toString('utf8'));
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
    if (list(e['Canon:AFPointsInFocus']).some((w) => w !== 0)) {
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
