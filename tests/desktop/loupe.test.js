'use strict';
// The focus-check loupe in the desktop build: the host decodes only the
// rectangle the loupe shows; at 100 % over the Fujifilm S5500's focus point
// that is the pixels ImageMagick cuts there; 50 % comes at half resolution,
// smoothed; a photo without focus data shows the centre cross; the chosen
// zoom survives a restart.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, makeDataDir, removeHome } = require('./webdriver');
const { FIXTURES } = require('../fixtures');
const { loupeMatchesCut, readLoupe, centreCrossShows } = require('../loupe-pixels');

const TIMEOUT = { timeout: 180000 };
const S5500 = path.join(FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS5500.jpg');

// Installed before the page shows anything: keeps every host render with a crop, with the count of
// loupe drawings when its answer came, and whether each drawing onto the loupe canvas was smoothed.
const WATCH = `
  const crops = window.__crops = [];
  const smoothing = window.__smoothing = [];
  const invoke = __HOST__.core.invoke;
  __HOST__.core.invoke = (command, args) => {
    const answer = invoke(command, args);
    if (command === 'image.render' && args.crop) {
      const entry = { args, drawsAtAnswer: null };
      crops.push(entry);
      answer.then(() => { entry.drawsAtAnswer = smoothing.length; }, () => {});
    }
    return answer;
  };
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function drawImage(...args) {
    if (this.canvas.id === 'loupeCanvas') smoothing.push(this.imageSmoothingEnabled);
    return draw.apply(this, args);
  };
  return true;`;

// Resolves once the named photo is current, then picks the zoom preset and switches the loupe on.
const LOUPE_ON_AT = `
  const [name, zoom] = arguments;
  while (document.getElementById('curName').textContent !== name) await new Promise((r) => setTimeout(r, 30));
  // a launch photo opens in view mode; the loupe sits in select mode's side panel
  if (document.body.classList.contains('view-mode')) document.getElementById('btnToSelect').click();
  if (zoom) document.querySelector('#loupePresets button[data-z="' + zoom + '"]').click();
  document.getElementById('btnLoupe').click();
  return true;`;

// Resolves once the loupe shows a picture of the named photo under the label, or after 20 s.
const LOUPE_SHOWS = `
  const [name, label] = arguments;
  const started = performance.now();
  for (;;) {
    const shows = document.getElementById('curName').textContent === name
      && document.getElementById('loupeStatus').hidden && document.getElementById('loupeLabel').textContent === label;
    if (shows || performance.now() - started > 20000) return shows;
    await new Promise((r) => setTimeout(r, 30));
  }`;

// Resolves, once a crop after the n-th has been answered and drawn (or after 20 s), with the crops
// asked for since and whether each drawing since the first of them was smoothed.
const CROP_DRAWN = `
  const n = arguments[0];
  const started = performance.now();
  const drawn = () => {
    const last = window.__crops[window.__crops.length - 1];
    return window.__crops.length > n && last.drawsAtAnswer !== null && window.__smoothing.length > last.drawsAtAnswer;
  };
  while (!drawn() && performance.now() - started < 20000) await new Promise((r) => setTimeout(r, 30));
  const since = window.__crops.slice(n);
  return {
    crops: since.map(({ args }) => ({ path: args.path.split('/').pop(), width: args.width, quality: args.quality,
      orientation: 'orientation' in args, crop: args.crop })),
    smoothing: since.length ? window.__smoothing.slice(since[0].drawsAtAnswer) : [],
  };`;

const click = (selector) => `document.querySelector(${JSON.stringify(selector)}).click(); return true;`;

test('the host crops the loupe\'s rectangle: 50 % at half resolution, 100 % pixel for pixel; the zoom survives a restart', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-loupe-'));
  fs.copyFileSync(S5500, path.join(root, 'a-s5500.jpg'));
  execFileSync('convert', ['-size', '600x400', 'xc:#202020', '-strip', path.join(root, 'b-grey.jpg')]);
  const dataDir = makeDataDir();
  try {
    const app = await startApp({ args: [path.join(root, 'a-s5500.jpg')], dataDir });
    try {
      assert.ok(await app.execute(WATCH));
      await app.execute(LOUPE_ON_AT, ['a-s5500.jpg', '0.5']);
      assert.ok(await app.execute(LOUPE_SHOWS, ['a-s5500.jpg', 'ピント位置・等倍']), 'the loupe shows the focus point');
      const half = await app.execute(CROP_DRAWN, [0]);
      const shot = await readLoupe(app);
      const [first] = half.crops;
      assert.deepEqual([first.path, first.quality, first.orientation], ['a-s5500.jpg', 1, false],
        'at top quality, turned by the file\'s own tag alone');
      // twice the visible extent on each axis around the focus point, decoded at half resolution
      assert.deepEqual([first.crop.width, first.crop.height, first.width], [4 * shot.W, 4 * shot.H, 2 * shot.W]);
      assert.deepEqual([first.crop.x + first.crop.width / 2, first.crop.y + first.crop.height / 2], [1136, 852]);
      assert.ok(half.smoothing.length > 0 && half.smoothing.every(Boolean), `smoothed at 50 %: ${half.smoothing}`);

      await app.execute(click('#loupePresets button[data-z="1"]'));
      const full = await app.execute(CROP_DRAWN, [1]);
      assert.deepEqual(full.crops.map((c) => [c.crop.width, c.width]), [[2 * shot.W, 2 * shot.W]], 'one crop at 100 %');
      assert.ok(full.smoothing.every((on) => !on), 'pixels as they are at 100 %');
      loupeMatchesCut(await readLoupe(app), S5500, [1136, 852], 1.5); // the host's re-encode at quality 1

      await app.execute(click('#loupePresets button[data-z="0.5"]'));
      await app.execute(click('#btnNext'));
      assert.ok(await app.execute(LOUPE_SHOWS, ['b-grey.jpg', '中心（ピント情報なし）']), 'the grey photo in the loupe');
      assert.ok(centreCrossShows(await readLoupe(app)), 'the white centre cross');
    } finally {
      await app.close();
    }

    const again = await startApp({ args: [path.join(root, 'a-s5500.jpg')], dataDir });
    try {
      await again.execute(LOUPE_ON_AT, ['a-s5500.jpg', null]);
      assert.ok(await again.execute(LOUPE_SHOWS, ['a-s5500.jpg', 'ピント位置・等倍']));
      assert.equal(await again.execute("return document.getElementById('loupeZoom').textContent"), '50%', 'after a restart');
    } finally {
      await again.quit();
    }
  } finally {
    await removeHome(dataDir);
    fs.rmSync(root, { recursive: true, force: true });
  }
});
