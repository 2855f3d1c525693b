'use strict';
// The filmstrip in the browser build: a tile per photo with burst chips,
// thumbnails made only near the strip's visible part, and the current tile
// highlighted and scrolled into view.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { withBrowserBuild } = require('./chromium');

const TIMEOUT = 120_000;
const PHOTOS = 240;
const BURST = [3, 4, 5, 6, 7]; // photos shot a second apart; the others ten seconds apart
const NEAR_TILES = 40; // far more than the strip shows with its margin

/** Copies of one JPEG whose file times (their capture times without Exif) make one burst of five. */
function makeFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-film-'));
  const source = path.join(dir, 'source.jpg');
  execFileSync('convert', ['-size', '600x400', 'gradient:navy-gold', '-quality', '85', source]);
  const photos = path.join(dir, 'photos');
  fs.mkdirSync(photos);
  const start = Date.UTC(2024, 4, 1, 9) / 1000;
  const files = [];
  for (let i = 1; i <= PHOTOS; i += 1) {
    const file = path.join(photos, `IMG_${String(i).padStart(4, '0')}.jpg`);
    fs.copyFileSync(source, file);
    const t = start + (BURST.includes(i) ? BURST[0] * 10 + i - BURST[0] : i * 10);
    fs.utimesSync(file, t, t);
    files.push(file);
  }
  return { dir, files };
}

// The positions in the strip of the tiles given a thumbnail.
const thumbnailed = (page) => page.evaluate(() => [...document.querySelectorAll('#filmstrip .thumb[data-key]')]
  .flatMap((t, i) => (t.querySelector('img').src ? [i] : [])));

test('tiles with burst chips; thumbnails only near view; the current tile highlighted and in view', { timeout: TIMEOUT }, async () => {
  const { dir, files } = makeFolder();
  try {
    await withBrowserBuild(async (page) => {
      await page.setInputFiles('#fileInputMulti', files);
      await page.waitForFunction((n) => document.querySelectorAll('#filmstrip .thumb[data-key]').length === n &&
        document.querySelector('#filmstrip .gnum'), PHOTOS);
      const chips = await page.evaluate(() => [...document.querySelectorAll('#filmstrip .thumb')]
        .filter((t) => t.querySelector('.gnum')).map((t) => [t.dataset.key, t.querySelector('.gnum').textContent]));
      assert.deepEqual(chips, BURST.map((i, at) => [`img_${String(i).padStart(4, '0')}`, at ? `${at + 1}/5` : '連写×5']));

      // the first tiles get their thumbnails, 192 px wide; far tiles get none
      await page.waitForFunction(() => {
        const img = document.querySelector('#filmstrip .thumb[data-key] img');
        return img.complete && img.naturalWidth > 0;
      });
      assert.equal(await page.evaluate(() => document.querySelector('#filmstrip .thumb img').naturalWidth), 192);
      const first = await thumbnailed(page);
      assert.ok(first.length > 3, `${first.length} thumbnails`);
      assert.deepEqual(first.filter((i) => i >= NEAR_TILES), [], 'only tiles near view have thumbnails');

      // ten pages on: the current tile is marked and scrolled into view, and gets its thumbnail
      for (let i = 0; i < 10; i += 1) await page.keyboard.press('PageDown');
      await page.waitForFunction(() => {
        const strip = document.getElementById('filmstrip').getBoundingClientRect();
        const tile = document.querySelector('#filmstrip .thumb.current');
        const r = tile && tile.getBoundingClientRect();
        return tile && tile.dataset.key === 'img_0101' && r.left >= strip.left && r.right <= strip.right &&
          tile.querySelector('img').naturalWidth > 0;
      });
      assert.equal(await page.evaluate(() => document.querySelectorAll('#filmstrip .thumb.current').length), 1);
      const later = await thumbnailed(page);
      assert.deepEqual(later.filter((i) => i >= 100 + NEAR_TILES), [], 'tiles far past the current one have none');

      await page.click('#filmstrip .thumb[data-key="img_0103"]');
      await page.waitForFunction(() => document.getElementById('curName').textContent === 'IMG_0103.jpg');
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
