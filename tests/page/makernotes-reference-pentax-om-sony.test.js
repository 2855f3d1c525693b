'use strict';
// The OM System/Olympus, Sony and Pentax fixture files against exiftool's maker-note tags.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { countingFile, loadReader, plain } = require('./tiff-writer.js');

const { FIXTURES } = require('../fixtures');
const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;
const TAGS = ['Olympus:AFPointSelected', 'Olympus:AFAreas', 'Sony:FocusLocation', 'Pentax:AFPointSelected', 'Pentax:LensType'];

// file → what its maker note gives
const EXPECTED = [
  ['camera-jpeg/Olympus_PEN_E-P3.jpg', 'selected'],
  ['reduced/OlympusE1.jpg', 'area'],
  ['reduced/Olympus2.jpg', 'nothing'], // µ760: an all-zero AFAreas in single AF
  ['reduced/Olympus.jpg', 'nothing'], // C2000Z
  ['camera-jpeg/Olympus_C3030Z.jpg', 'nothing'],
  ['camera-jpeg/Olympus_FE230-X790.jpg', 'no note'],
  ['camera-jpeg/Sony_DSC-H9.jpg', 'unsupported'],
  ['camera-jpeg/Sony_DSC-HX5V_2.jpg', 'unsupported'],
  ['reduced/Sony.jpg', 'unsupported'], // DSC-F828
  ['camera-jpeg/Sony_Cybershot_1.jpg', 'no note'],
  ['reduced/Pentax.jpg', 'code'], // K10D
  ['camera-jpeg/Pentax_ist_D.jpg', 'code'],
  ['camera-jpeg/Pentax_Optio_S4.jpg', 'no note'],
];

const LENS_NAMES = { '3 44': 'Sigma or Tamron Lens (3 44)', '4 24': 'smc PENTAX-FA 77mm F1.8 Limited' };

/** exiftool's point of a file as [x, y, w, h] fractions, or null. */
function theirPoint(entry) {
  const selected = entry['Olympus:AFPointSelected'];
  if (selected) {
    const [x1, y1, x2, y2] = selected.split(' ').slice(-4).map(Number);
    return [(x1 + x2) / 2, (y1 + y2) / 2, Math.max(x2 - x1, 1 / 90), Math.max(y2 - y1, 1 / 90)];
  }
  const areas = entry['Olympus:AFAreas'];
  const packed = areas ? Number(areas.split(' ')[0]) : 0;
  if (!packed) return null;
  const [left, top, right, bottom] = [24, 16, 8, 0].map((bit) => ((packed >>> bit) & 0xFF) / 255);
  return [(left + right) / 2, (top + bottom) / 2, right - left, bottom - top];
}

test('OM System/Olympus, Sony and Pentax fixture files match exiftool', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const files = EXPECTED.map(([rel]) => path.join(FIXTURES, rel));
  const reference = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-G1', ...TAGS.map((t) => `-${t}`), ...files]).toString('utf8'));
  const reader = loadReader();
  const parseExif = reader.get('parseExif');
  for (const [[rel, kind], entry] of EXPECTED.map((e, i) => [e, reference[i]])) {
    const r = plain(await parseExif(countingFile(path.basename(rel), fs.readFileSync(path.join(FIXTURES, rel)))));
    assert.equal(r.makerNote, kind === 'no note' ? undefined : true, rel);
    if (kind === 'selected' || kind === 'area') {
      const [p] = r.af.display;
      theirPoint(entry).forEach((value, i) => assert.ok(Math.abs([p.x, p.y, p.w, p.h][i] - value) < 1e-9, `${rel}: ${value}`));
      assert.equal(r.af.display.length, 1, rel);
      assert.equal(r.afInfo.maker, undefined, rel);
    } else if (kind === 'unsupported') {
      assert.equal(entry['Sony:FocusLocation'], undefined, `${rel}: exiftool reads no FocusLocation`);
      assert.deepEqual(r.afInfo, { tag: 'AF (Sony)', num: null, valid: null, hasCoords: false, note: 'unsupported', maker: 'sony' }, rel);
    } else if (kind === 'code') {
      assert.deepEqual(r.pentaxAfCode, [entry['Pentax:AFPointSelected']], rel);
      assert.equal(r.afInfo.note, 'code', rel);
      assert.equal(r.mnLens, LENS_NAMES[entry['Pentax:LensType']], rel);
      assert.equal(reader.get('exifLines')({}, r).lens, r.mnLens, `${rel}: the lens line`);
    } else {
      assert.equal(theirPoint(entry), null, `${rel}: exiftool reads no point`);
      for (const k of ['af', 'afInfo', 'pentaxAfCode', 'mnLens', 'sonyAf']) assert.equal(r[k], undefined, `${rel}: ${k}`);
    }
    if (kind !== 'selected' && kind !== 'area') assert.equal(r.af, undefined, rel);
  }
});
