'use strict';
// Bursts and places in the browser build, from photos whose capture times and
// positions exiftool wrote: the sidebar lists, their filters and the G jumps.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, fillFolder } = require('./private-folder');

const TIMEOUT = 60_000;
const SHOOT = 'trip';
const TOKYO = [35.6812, 139.7671];
const OSAKA = [34.7025, 135.4959];

// name → capture time and position (none for the last)
const SHOTS = {
  'A.jpg': ['10:00:00', TOKYO], 'B.jpg': ['10:00:01', TOKYO], 'C.jpg': ['10:00:02', TOKYO],
  'D.jpg': ['10:05:00', OSAKA],
  'E.jpg': ['10:10:00', TOKYO], 'F.jpg': ['10:10:02', TOKYO],
  'G.jpg': ['11:00:00', null],
};

function makeShots() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-bursts-'));
  const files = {};
  for (const [name, [time, where]] of Object.entries(SHOTS)) {
    const file = path.join(dir, name);
    execFileSync('convert', ['-size', '64x48', 'xc:gray', file]);
    const tags = [`-DateTimeOriginal=2024:05:01 ${time}`];
    if (where) {
      tags.push(`-GPSLatitude=${where[0]}`, '-GPSLatitudeRef=N', `-GPSLongitude=${where[1]}`, '-GPSLongitudeRef=E');
    }
    execFileSync('exiftool', ['-q', '-overwrite_original', ...tags, file]);
    files[name] = file;
  }
  return { dir, files };
}

const burstRows = (page) => page.evaluate(() => [...document.querySelectorAll('#burstBox .burst-item')]
  .map((b) => [...b.children].map((s) => s.textContent).join(' ')));
const placeButtons = (page) => page.evaluate(() => [...document.querySelectorAll('#placeBox button')].map((b) => b.textContent));
const shown = (page) => page.textContent('#curName');

test('bursts and places fill in from the photos; the lists filter, G and Shift+G jump', { timeout: TIMEOUT }, async () => {
  const { dir, files } = makeShots();
  try {
    await withBrowserBuild(async (page, info) => {
      await fillFolder(page, SHOOT, files);
      await page.click('#btnPickDir');
      await page.waitForFunction(() => document.querySelectorAll('#burstBox .burst-item').length === 2 &&
        document.getElementById('loadIndicator').hidden);
      assert.deepEqual(await burstRows(page), ['連写 1 3枚 10:00:00〜10:00:02', '連写 2 2枚 10:10:00〜10:10:02']);
      assert.deepEqual(await placeButtons(page), ['すべての場所', '35.6812, 139.7671（5枚）', '34.7025, 135.4959（1枚）']);
      assert.equal(await page.textContent('#placeBox p'), 'GPS付き 6枚を 2か所にまとめました。');

      assert.equal(await shown(page), 'A.jpg');
      await page.keyboard.press('g');
      assert.equal(await shown(page), 'E.jpg');
      assert.equal(await page.textContent('#toast'), '📸 連写グループ 2（2枚）の先頭へ移動しました');
      await page.keyboard.press('g');
      assert.equal(await page.textContent('#toast'), '次の連写グループはありません');
      await page.keyboard.press('Shift+G');
      assert.equal(await shown(page), 'A.jpg');
      await page.click('#btnNextGroup');
      assert.equal(await shown(page), 'E.jpg', 'the bar button jumps as G does');

      // the view ends where the filter ends: End shows its last photo, the next one wraps to its first
      await page.click('#burstBox .burst-item >> nth=0');
      assert.equal(await shown(page), 'A.jpg');
      await page.keyboard.press('End');
      assert.equal(await shown(page), 'C.jpg');
      await page.keyboard.press('ArrowRight');
      assert.equal(await shown(page), 'A.jpg');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Escape');
      assert.equal(await shown(page), 'B.jpg', 'Escape keeps the photo');
      await page.keyboard.press('End');
      assert.equal(await shown(page), 'G.jpg');

      await page.click('#placeBox button >> nth=2');
      assert.equal(await shown(page), 'D.jpg');
      await page.keyboard.press('ArrowRight');
      assert.equal(await shown(page), 'D.jpg', 'the place holds one photo');
      await page.click('#placeBox button >> nth=0');
      await page.keyboard.press('End');
      assert.equal(await shown(page), 'G.jpg');
      assert.deepEqual(info.errors, []);
    }, { initScript: pickerOver(SHOOT) });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
