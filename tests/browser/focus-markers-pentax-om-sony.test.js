'use strict';
// The OM System/Olympus, Pentax and Sony readers in the browser build: the E-P3 marker where
// exiftool puts it, the K10D's AF code row and lens name in the EXIF table, the Sony note.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { settledFrames, withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 120_000;
const E_P3 = path.join(FIXTURES, 'camera-jpeg', 'Olympus_PEN_E-P3.jpg');
const K10D = path.join(FIXTURES, 'reduced', 'Pentax.jpg');
const DSC_H9 = path.join(FIXTURES, 'camera-jpeg', 'Sony_DSC-H9.jpg');

/** exiftool's AFPointSelected centre of a file: the mean of its corners. */
function exiftoolCentre(file) {
  const [entry] = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-Olympus:AFPointSelected', file]));
  const [x1, y1, x2, y2] = entry.AFPointSelected.split(' ').slice(-4).map(Number);
  return [(x1 + x2) / 2, (y1 + y2) / 2];
}

const tableCell = (page, label) => page.evaluate((l) => {
  const row = [...document.querySelectorAll('#exifTable tr')].find((tr) => tr.firstChild.textContent === l);
  return row ? row.lastChild.textContent : null;
}, label);

const showing = (page, name) => page.waitForFunction((n) => document.getElementById('curName').textContent === n,
  name, { timeout: 20_000 });

test('the E-P3 marker at exiftool\'s point, the K10D code and lens in the table, the Sony DSC note', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', [E_P3, K10D, DSC_H9]);
    await page.waitForFunction(() => document.getElementById('curName').textContent === 'Olympus_PEN_E-P3.jpg'
      && !document.getElementById('afLayer').hidden && document.querySelector('#afLayer .af-point'), null, { timeout: 20_000 });
    const { frames: [frame] } = await settledFrames(page);
    const centre = [frame.x, frame.y];
    const [x, y] = exiftoolCentre(E_P3);
    assert.ok(Math.abs(centre[0] - x) <= 0.01 && Math.abs(centre[1] - y) <= 0.01, `${centre} against ${[x, y]}`);

    await page.click('#btnNext');
    await showing(page, 'Pentax.jpg');
    await page.waitForFunction(() => document.getElementById('exifTable').textContent.includes('測距点コード'), null, { timeout: 20_000 });
    assert.match(await tableCell(page, '測距点コード'), /^\(6\) /);
    assert.equal(await tableCell(page, 'レンズ'), 'Sigma or Tamron Lens (3 44)');

    await page.click('#btnNext');
    await showing(page, 'Sony_DSC-H9.jpg');
    await page.waitForFunction(() => !document.getElementById('afNote').hidden
      && document.getElementById('afNote').textContent.includes('未対応'), null, { timeout: 20_000 });
    assert.equal(await page.evaluate(() => document.getElementById('afNote').textContent),
      '◎ ピント位置：このメーカーのピント位置表示は現在未対応です');
    assert.deepEqual(info.errors, []);
  });
});
