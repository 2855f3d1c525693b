'use strict';
// The focus-check loupe in the browser build: at 100 % over the Fujifilm
// S5500's focus point it shows the pixels ImageMagick cuts from the file
// there; 50 % is drawn smoothed and 300 % as blocks; a photo without focus
// data shows the centre cross; the chosen zoom survives a reload.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { withBrowserBuild } = require('./chromium');
const { loupeMatchesCut, readLoupe, centreCrossShows, blockShare } = require('../loupe-pixels');

const TIMEOUT = 120_000;
const S5500 = path.join(require('../fixtures').FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS5500.jpg');

/** The S5500 shot and a plain grey photo without any metadata. */
function makePhotos() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-loupe-'));
  fs.copyFileSync(S5500, path.join(dir, 'a-s5500.jpg'));
  execFileSync('convert', ['-size', '600x400', 'xc:#202020', '-strip', path.join(dir, 'b-grey.jpg')]);
  return { dir, files: ['a-s5500.jpg', 'b-grey.jpg'].map((name) => path.join(dir, name)) };
}

/** Waits until the loupe shows a picture of the named photo under the given label. */
async function loupeShows(page, name, label) {
  await page.waitForFunction(([n, l]) => document.getElementById('curName').textContent === n
    && document.getElementById('loupeStatus').hidden && document.getElementById('loupeLabel').textContent === l,
  [name, label], { timeout: 20_000 });
}

// Records, for each drawing onto the loupe canvas, whether it was smoothed.
const WATCH_SMOOTHING = () => {
  window.__loupeSmoothing = [];
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function drawImage(...args) {
    if (this.canvas.id === 'loupeCanvas') window.__loupeSmoothing.push(this.imageSmoothingEnabled);
    return draw.apply(this, args);
  };
};

test('the loupe shows the focus point pixel for pixel, smooths only below 100 %, and keeps its zoom', { timeout: TIMEOUT }, async () => {
  const photos = makePhotos();
  try {
    await withBrowserBuild(async (page, info) => {
      await page.setInputFiles('#fileInputMulti', photos.files);
      await page.waitForFunction(() => document.getElementById('curName').textContent === 'a-s5500.jpg');
      await page.keyboard.press('l');
      await loupeShows(page, 'a-s5500.jpg', 'ピント位置・等倍');
      assert.equal(await page.textContent('#loupeZoom'), '100%');
      loupeMatchesCut(await readLoupe(page), S5500, [1136, 852], 1);

      await page.evaluate(WATCH_SMOOTHING);
      await page.click('#loupePresets button[data-z="0.5"]');
      await page.waitForFunction(() => window.__loupeSmoothing.length > 0);
      assert.ok((await page.evaluate(() => window.__loupeSmoothing)).every(Boolean), 'smoothed at 50 %');
      const drawn = await page.evaluate(() => window.__loupeSmoothing.length);
      await page.click('#loupePresets button[data-z="3"]');
      await page.waitForFunction((n) => window.__loupeSmoothing.length > n, drawn);
      assert.ok((await page.evaluate((n) => window.__loupeSmoothing.slice(n), drawn)).every((s) => s === false),
        'not smoothed at 300 %');
      const blocks = blockShare(await readLoupe(page), 3);
      assert.ok(blocks > 0.6, `pixels drawn as 3 x 3 blocks: ${blocks}`);

      await page.click('#btnNext');
      await loupeShows(page, 'b-grey.jpg', '中心（ピント情報なし）');
      assert.ok(centreCrossShows(await readLoupe(page)), 'the white centre cross');

      await page.reload();
      await page.setInputFiles('#fileInputMulti', photos.files);
      await page.waitForFunction(() => document.getElementById('curName').textContent === 'a-s5500.jpg');
      await page.keyboard.press('l');
      await loupeShows(page, 'a-s5500.jpg', 'ピント位置・等倍');
      assert.equal(await page.textContent('#loupeZoom'), '300%', 'the zoom after a reload');
      assert.equal(await page.getAttribute('#loupePresets button[data-z="3"]', 'class'), 'active');
      assert.deepEqual(info.errors, []);
    });
  } finally {
    fs.rmSync(photos.dir, { recursive: true, force: true });
  }
});
