'use strict';
// Focus markers and the EXIF overlay in the browser build: a Fujifilm point where exiftool puts it,
// upright for a turned copy, hostile text shown literally, the switches kept over a reload, and the
// under bar's two switches at work on a click.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { settledFrames, withBrowserBuild } = require('./chromium');

const TIMEOUT = 120_000;
const S5500 = path.join(require('../fixtures').FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS5500.jpg');
const HOSTILE_OWNER = '<img src=x onerror="window.__pwned=1">&\'';

/** exiftool's FocusPixel of a file as fractions of its Exif image size. */
function exiftoolPoint(file) {
  const [entry] = JSON.parse(execFileSync('exiftool', ['-j', '-n', '-FocusPixel', '-ExifImageWidth', '-ExifImageHeight', file]));
  const [x, y] = entry.FocusPixel.split(' ').map(Number);
  return [x / entry.ExifImageWidth, y / entry.ExifImageHeight];
}

/** The S5500 shot, a copy with its point moved to a quarter and turned by orientation 6, and one with a hostile owner. */
function makeCopies() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-af-'));
  const file = (name) => path.join(dir, name);
  fs.copyFileSync(S5500, file('a-original.jpg'));
  execFileSync('exiftool', ['-q', '-FujiFilm:FocusPixel=568 426', '-Orientation#=6', '-o', file('b-turned.jpg'), S5500]);
  execFileSync('exiftool', ['-q', `-OwnerName=${HOSTILE_OWNER}`, '-o', file('c-owner.jpg'), S5500]);
  return { dir, files: ['a-original.jpg', 'b-turned.jpg', 'c-owner.jpg'].map(file) };
}

/** Waits for the named photo's one focus frame and gives its centre as fractions of the shown image. */
async function markerCentre(page, name) {
  await page.waitForFunction((n) => document.getElementById('curName').textContent === n
    && !document.getElementById('afLayer').hidden && document.querySelector('#afLayer .af-point'), name, { timeout: 20_000 });
  const { landscape, frames: [frame] } = await settledFrames(page);
  return [frame.x, frame.y, landscape];
}

const within = (ours, theirs, label) => {
  assert.ok(Math.abs(ours[0] - theirs[0]) <= 0.01 && Math.abs(ours[1] - theirs[1]) <= 0.01,
    `${label}: ${ours.slice(0, 2)} against ${theirs}`);
};

test('the Fujifilm marker at exiftool\'s point, turned with the photo; hostile text literal; switches kept', { timeout: TIMEOUT }, async () => {
  const copies = makeCopies();
  try {
    await withBrowserBuild(async (page, info) => {
      await page.setInputFiles('#fileInputMulti', copies.files);
      const original = await markerCentre(page, 'a-original.jpg');
      within(original, exiftoolPoint(copies.files[0]), 'original');

      await page.click('#btnNext');
      const turned = await markerCentre(page, 'b-turned.jpg');
      const [sx, sy] = exiftoolPoint(copies.files[1]);
      within(turned, [1 - sy, sx], 'orientation 6');
      assert.equal(turned[2], false, 'the turned photo stands upright');

      await page.click('#btnNext');
      await page.waitForFunction(() => document.getElementById('exifTable').textContent.includes('撮影者'), null, { timeout: 20_000 });
      const owner = await page.evaluate(() => {
        const row = [...document.querySelectorAll('#exifTable tr')].find((tr) => tr.firstChild.textContent === '撮影者');
        return { text: row.lastChild.textContent, elements: row.lastChild.children.length, pwned: window.__pwned === 1 };
      });
      assert.deepEqual(owner, { text: HOSTILE_OWNER, elements: 0, pwned: false });

      await page.keyboard.press('a');
      await page.keyboard.press('i');
      const state = () => page.evaluate(() => ({
        af: document.getElementById('btnAf').classList.contains('active'),
        overlay: document.getElementById('btnOverlay').classList.contains('active'),
      }));
      assert.deepEqual(await state(), { af: false, overlay: false });
      await page.reload();
      await page.waitForFunction(() => document.readyState === 'complete');
      assert.deepEqual(await state(), { af: false, overlay: false }, 'after a reload');
      assert.deepEqual(info.errors, []);
    });
  } finally {
    fs.rmSync(copies.dir, { recursive: true, force: true });
  }
});

test('a click on the under-bar EXIF or focus button hides or shows the overlay or the markers and saves it', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', [S5500]);
    await markerCentre(page, path.basename(S5500));
    await page.waitForFunction(() => document.getElementById('exifOverlay').textContent.includes('ピント位置'), null,
      { timeout: 20_000 });
    const shown = () => page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('kv_settings_v1') || '{}');
      const layer = document.getElementById('afLayer');
      return {
        overlay: !document.getElementById('exifOverlay').hidden,
        markers: !layer.hidden && layer.querySelectorAll('.af-point').length,
        saved: [stored.overlayOn, stored.afOn],
        twins: [document.getElementById('btnVOverlay').classList.contains('active'),
          document.getElementById('btnVAf').classList.contains('active')],
      };
    });
    const { saved, ...before } = await shown();
    assert.deepEqual(before, { overlay: true, markers: 1, twins: [true, true] });

    await page.click('#btnOverlay');
    assert.deepEqual(await shown(), { overlay: false, markers: 1, saved: [false, true], twins: [false, true] });
    await page.click('#btnAf');
    assert.deepEqual(await shown(), { overlay: false, markers: false, saved: [false, false], twins: [false, false] });
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'ピント位置マークを消しました');

    await page.click('#btnOverlay');
    await page.click('#btnAf');
    assert.deepEqual(await shown(), { overlay: true, markers: 1, saved: [true, true], twins: [true, true] });
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'ピント位置マークを表示します');
    assert.deepEqual(info.errors, []);
  });
});
