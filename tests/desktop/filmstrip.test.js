'use strict';
// The filmstrip in the desktop build: while the folder is still being read,
// placeholders stand for the photos to come; the host makes the thumbnails.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');

const TIMEOUT = { timeout: 120000 };
const PHOTOS = 400;

// Samples the strip every 10 ms until it holds a tile per photo and no placeholder.
const WATCH = `
  const total = arguments[0];
  const started = performance.now();
  return new Promise((resolve) => {
    const samples = [];
    const poll = () => {
      const strip = document.getElementById('filmstrip');
      const sample = { tiles: strip.querySelectorAll('.thumb[data-key]').length,
        placeholders: strip.querySelectorAll('.placeholder-thumb').length };
      samples.push(sample);
      if ((sample.tiles === total && !sample.placeholders) || performance.now() - started > 60000) resolve(samples);
      else setTimeout(poll, 10);
    };
    poll();
  });`;

test('placeholders stand for the photos still to read; the host makes 192 px thumbnails', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-film-'));
  const source = path.join(root, 'source.jpg');
  execFileSync('convert', ['-size', '1200x800', 'gradient:navy-gold', '-quality', '85', source]);
  const dir = path.join(root, 'shots');
  fs.mkdirSync(dir);
  for (let i = 1; i <= PHOTOS; i += 1) fs.linkSync(source, path.join(dir, `IMG_${String(i).padStart(4, '0')}.jpg`));
  const app = await startApp({ args: [path.join(dir, 'IMG_0200.jpg')] });
  try {
    const samples = await app.execute(WATCH, [PHOTOS]);
    const staged = samples.filter((s) => s.placeholders > 0);
    // a build appends 80 slots per frame and the next merge may come first: never a slot beyond the folder
    assert.ok(staged.some((s) => s.tiles > 0), 'tiles and placeholders were shown together');
    assert.deepEqual(samples.filter((s) => s.tiles + s.placeholders > PHOTOS), [], 'no tile of an older build is left');
    assert.deepEqual(samples.at(-1), { tiles: PHOTOS, placeholders: 0 });

    const thumb = await app.execute(`
      const started = performance.now();
      const img = () => document.querySelector('#filmstrip .thumb.current img');
      while (!(img() && img().complete && img().naturalWidth) && performance.now() - started < 20000) {
        await new Promise((r) => setTimeout(r, 20));
      }
      return { width: img().naturalWidth, src: img().src.slice(0, 5) };`);
    assert.deepEqual(thumb, { width: 192, src: 'blob:' });
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
