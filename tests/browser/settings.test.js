'use strict';
// Saved settings in the browser build: the switches, the sort and the loupe zoom survive a reload.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 60_000;
const KV_KEY = 'kv_settings_v1';
const PHOTO = path.join(FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS5500.jpg');

const storedSettings = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KV_KEY);

test('after a reload the markers and overlay stay off, the loupe zoom at 150 %, the sort descending by date', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    // The switch keys act while a photo is shown.
    await page.setInputFiles('#fileInputMulti', [PHOTO]);
    await page.waitForFunction((name) => document.getElementById('curName').textContent === name,
      path.basename(PHOTO), { timeout: 20_000 });
    await page.keyboard.press('a');
    await page.keyboard.press('i');
    await page.selectOption('#sortSel', 'date');
    await page.click('#btnSortDir');
    // The loupe's zoom as its own control would save it.
    await page.evaluate((key) => {
      localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key)), loupeZoom: 1.5 }));
    }, KV_KEY);

    await page.reload();
    await page.waitForFunction(() => document.readyState === 'complete');
    const shown = await page.evaluate(() => ({
      af: document.getElementById('btnAf').classList.contains('active'),
      overlay: document.getElementById('btnOverlay').classList.contains('active'),
      overlayHidden: document.getElementById('exifOverlay').hidden,
      sortKey: /** @type {HTMLSelectElement} */ (document.getElementById('sortSel')).value,
      sortDir: document.getElementById('btnSortDir').textContent,
    }));
    assert.deepEqual(shown, { af: false, overlay: false, overlayHidden: true, sortKey: 'date', sortDir: '降順 ↓' });

    // The next change saves what the reload restored, the loupe zoom included.
    await page.click('#btnSortDir');
    await page.click('#btnSortDir');
    const saved = await storedSettings(page);
    assert.deepEqual([saved.afOn, saved.overlayOn, saved.loupeZoom, saved.sortKey, saved.sortDir],
      [false, false, 1.5, 'date', 'desc']);
    assert.equal(saved.viewFilmOn, saved.filmOn);
    assert.equal(Object.keys(saved).length, 18);
    assert.deepEqual(info.errors, []);
  });
});
