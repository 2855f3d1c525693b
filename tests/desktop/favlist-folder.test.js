'use strict';
// The desktop build keeps the favourites list file in the opened folder:
// marking writes it through the host with the exact bytes, and the next start
// on that folder restores the mark from it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, sleep, waitFor } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const REDUCED = path.join(FIXTURES, 'reduced');
const LIST = 'kivrana-favorites.txt';
const OLD_LIST = 'お気に入り一覧.txt';

const readList = (dir) => (fs.existsSync(path.join(dir, LIST)) ? fs.readFileSync(path.join(dir, LIST)).toString('hex') : null);

const MARKS = `
  const text = (id) => document.getElementById(id).textContent;
  return { total: text('statTotal'), fav: text('favCount'),
           picked: [...document.querySelectorAll('#pickedList .name')].map((el) => el.textContent) };`;

async function waitForPhotos(app, total) {
  const end = Date.now() + 30000;
  for (;;) {
    const view = await app.execute(MARKS);
    if (view.total === String(total) || Date.now() > end) return view;
    await sleep(50);
  }
}

test('marking a favourite writes the list file into the folder; the next start restores the mark', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-favlist-'));
  const dir = path.join(root, '旅 2026');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  fs.writeFileSync(path.join(dir, 'IMG_1.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, '夏 の旅.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, '夏 の旅.CR2'), fs.readFileSync(path.join(REDUCED, 'CanonRaw.cr2')));
  fs.writeFileSync(path.join(dir, OLD_LIST), 'IMG_1.JPG');
  const launch = path.join(dir, '夏 の旅.JPG');
  try {
    let app = await startApp({ args: [launch] });
    try {
      const first = await waitForPhotos(app, 2);
      assert.deepEqual(first.picked, ['IMG_1（JPG）'], 'the old name is read while the new one is absent');
      assert.equal(readList(dir), null, 'opening writes nothing');
      await app.execute("document.getElementById('btnPick').click()");
      const want = Buffer.from('IMG_1.JPG\r\n夏 の旅.JPG\t夏 の旅.CR2', 'utf8').toString('hex');
      assert.equal(await waitFor(() => readList(dir), want), want);
      assert.equal(fs.readFileSync(path.join(dir, OLD_LIST), 'utf8'), 'IMG_1.JPG', 'the old file stays');
    } finally {
      await app.quit();
    }

    fs.rmSync(path.join(dir, OLD_LIST));
    app = await startApp({ args: [launch] });
    try {
      const again = await waitForPhotos(app, 2);
      assert.deepEqual(again.picked, ['IMG_1（JPG）', '夏 の旅（JPG+RAW）']);
      assert.equal(again.fav, '（2）');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
