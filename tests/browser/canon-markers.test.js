'use strict';
// Canon focus markers in the browser build: the 1D Mark III and Rebel T3i frames where exiftool's
// AF areas put them, selected areas apart from those in focus, and the maker note's owner name.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { settledFrames, withBrowserBuild } = require('./chromium');

const TIMEOUT = 120_000;
const { FIXTURES } = require('../fixtures');
const FILES = [path.join(FIXTURES, 'reduced', 'Canon1DmkIII.jpg'), path.join(FIXTURES, 'camera-jpeg', 'Canon_EOS_REBEL_T3i.jpg'),
  path.join(FIXTURES, 'reduced', 'Canon.jpg')];

const words = (v) => String(v).split(' ').map(Number);
const bit = (mask, i) => ((mask[i >> 4] || 0) >> (i & 15)) & 1;

/** exiftool's selected or in-focus AF areas of a file as fractions of the image, y up from the centre. */
function exiftoolAreas(file) {
  const [e] = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-AFAreaXPositions', '-AFAreaYPositions', '-AFImageWidth',
    '-AFImageHeight', '-AFPointsInFocus', '-AFPointsSelected', file]));
  const xs = words(e.AFAreaXPositions);
  const ys = words(e.AFAreaYPositions);
  const focus = words(e.AFPointsInFocus);
  const selected = words(e.AFPointsSelected);
  return xs.map((x, i) => ({ x: 0.5 + x / e.AFImageWidth, y: 0.5 - ys[i] / e.AFImageHeight, focus: bit(focus, i) === 1, selected: bit(selected, i) === 1 }))
    .filter((a) => a.focus || a.selected);
}

/** The focus frames of the named photo: centres as fractions of the shown image, and whether each is drawn as in focus. */
async function frames(page, name) {
  await page.waitForFunction((n) => document.getElementById('curName').textContent === n
    && !document.getElementById('afLayer').hidden && document.querySelector('#afLayer .af-point'), name, { timeout: 20_000 });
  return (await settledFrames(page)).frames;
}

function assertSameAreas(ours, theirs, label) {
  assert.equal(ours.length, theirs.length, `${label}: number of frames`);
  for (const area of theirs) {
    const match = ours.find((f) => Math.abs(f.x - area.x) <= 0.01 && Math.abs(f.y - area.y) <= 0.01);
    assert.ok(match, `${label}: no frame at (${area.x}, ${area.y})`);
    assert.equal(match.focus, area.focus, `${label}: frame at (${area.x}, ${area.y}) in focus`);
  }
}

test('Canon markers at exiftool\'s AF areas, and the maker note\'s owner in the table', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', FILES); // shown by name: Canon.jpg, the T3i, the 1D Mark III
    const [{ OwnerName }] = JSON.parse(execFileSync('exiftool', ['-j', '-Canon:OwnerName', FILES[2]]));
    await page.waitForFunction((owner) => document.getElementById('curName').textContent === 'Canon.jpg'
      && document.getElementById('exifTable').textContent.includes(owner), OwnerName, { timeout: 20_000 });
    const row = await page.evaluate(() => {
      const tr = [...document.querySelectorAll('#exifTable tr')].find((r) => r.firstChild.textContent === '撮影者');
      return tr && tr.lastChild.textContent;
    });
    assert.equal(row, OwnerName);

    await page.click('#btnNext');
    const t3i = exiftoolAreas(FILES[1]);
    assert.ok(t3i.some((a) => a.selected && !a.focus), 'the T3i has selected areas out of focus');
    assertSameAreas(await frames(page, 'Canon_EOS_REBEL_T3i.jpg'), t3i, 'Rebel T3i');

    await page.click('#btnNext');
    assertSameAreas(await frames(page, 'Canon1DmkIII.jpg'), exiftoolAreas(FILES[0]), '1D Mark III');
    assert.deepEqual(info.errors, []);
  });
});
