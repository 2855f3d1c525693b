'use strict';
// "\" is an ordinary character of Linux names: a folder holding one opens at
// its launch photo and keeps its list file inside it, and a launch photo
// holding one opens.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitFor, waitUntil } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const LIST = 'kivrana-favorites.txt';
const JPEG = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'));

const VIEW = `
  const text = (id) => document.getElementById(id).textContent;
  return { counter: text('counter'), name: text('folderName'), total: text('statTotal') };`;

/** Waits until the page counts total photos and shows one of them, then gives its view. */
async function shownView(app, total) {
  return waitUntil(async () => {
    const view = await app.execute(VIEW);
    // the count can arrive a frame before the photo's pass writes the counter and the name
    return view.total === String(total) && !view.counter.startsWith('–') ? view : null;
  }, 30000, `${total} photos, one shown`);
}

function photoFolder(name, photos) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-backslash-'));
  const dir = path.join(root, name);
  fs.mkdirSync(dir);
  for (const photo of photos) fs.writeFileSync(path.join(dir, photo), JPEG);
  return { root, dir };
}

const readList = (dir) => (fs.existsSync(path.join(dir, LIST)) ? fs.readFileSync(path.join(dir, LIST), 'utf8') : null);

test('a folder named Trip\\2024 opens at its launch photo and saves its marks inside it', TIMEOUT, async () => {
  const { root, dir } = photoFolder('Trip\\2024', ['IMG_1.JPG', 'IMG_2.JPG', 'IMG_3.JPG']);
  try {
    const app = await startApp({ args: [path.join(dir, 'IMG_2.JPG')] });
    try {
      assert.deepEqual(await shownView(app, 3), { counter: '2/ 3 枚', name: 'IMG_2.JPG', total: '3' });
      await app.execute("document.getElementById('btnPick').click()");
      assert.equal(await waitFor(() => readList(dir), 'IMG_2.JPG', 10000), 'IMG_2.JPG');
      assert.deepEqual(fs.readdirSync(root), ['Trip\\2024'], 'nothing written beside the folder');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a launch photo named a\\b.jpg opens its folder at that photo', TIMEOUT, async () => {
  const { root, dir } = photoFolder('Trip', ['a\\b.jpg', 'c.jpg']);
  try {
    const app = await startApp({ args: [path.join(dir, 'a\\b.jpg')] });
    try {
      assert.deepEqual(await shownView(app, 2), { counter: '1/ 2 枚', name: 'a\\b.jpg', total: '2' });
      const shown = await waitFor(() => app.execute("return document.getElementById('mainImg').naturalWidth > 0"), true, 20000);
      assert.equal(shown, true, 'the photo is shown');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
