'use strict';
// The under bar's EXIF and focus-marker buttons in the desktop build: a pointer click hides
// or shows the overlay and the markers and saves the switch.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitFor } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const PHOTO = path.join(FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS5500.jpg');

const STATE = `
  const stored = JSON.parse(localStorage.getItem('kv_settings_v1') || '{}');
  const layer = document.getElementById('afLayer');
  return JSON.stringify({ overlay: !document.getElementById('exifOverlay').hidden,
    markers: !layer.hidden && layer.querySelectorAll('.af-point').length, saved: [stored.overlayOn, stored.afOn] });`;

async function clickButton(app, id) {
  const element = await app.command('POST', '/element', { using: 'css selector', value: `#${id}` });
  await app.command('POST', `/element/${Object.values(element)[0]}/click`, {});
}

test('a click on the under bar\'s EXIF or focus button switches the overlay or the markers and saves it', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-underbar-'));
  const launch = path.join(root, 'S5500.jpg');
  fs.copyFileSync(PHOTO, launch);
  const app = await startApp({ args: [launch] });
  const state = async () => JSON.parse(await app.execute(STATE));
  try {
    const drawn = await waitFor(async () => (await state()).markers, 1, 30000);
    assert.equal(drawn, 1, 'the focus frame of the launch photo');
    assert.equal((await state()).overlay, true);
    // a launch photo opens in view mode; the under bar is select mode's
    await app.execute("document.getElementById('btnToSelect').click()");
    await waitFor(() => app.execute("return document.body.classList.contains('select-mode')"), true);

    await clickButton(app, 'btnOverlay');
    assert.deepEqual(await state(), { overlay: false, markers: 1, saved: [false, true] });
    await clickButton(app, 'btnAf');
    assert.deepEqual(await state(), { overlay: false, markers: false, saved: [false, false] });
    await clickButton(app, 'btnOverlay');
    await clickButton(app, 'btnAf');
    assert.deepEqual(await state(), { overlay: true, markers: 1, saved: [true, true] });
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
