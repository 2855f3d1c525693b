'use strict';
// Culling by key in the desktop build: Insert marks the shown photo and the
// list file in the opened folder gets the exact bytes, the arrows page, and
// Delete leaves the file alone (restoring at the next start is favlist-folder's).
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
const KEY = { Insert: '\uE016', Delete: '\uE017', ArrowRight: '\uE014' };

const readList = (dir) => (fs.existsSync(path.join(dir, LIST)) ? fs.readFileSync(path.join(dir, LIST)).toString('hex') : null);
const hex = (text) => Buffer.from(text, 'utf8').toString('hex');

const VIEW = `
  const text = (id) => document.getElementById(id).textContent;
  return { total: text('statTotal'), shown: text('curName'), del: text('delCount') };`;

/** Presses one key through the driver, as the keyboard does. */
async function press(app, key) {
  await app.command('POST', '/actions', { actions: [
    { type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: KEY[key] }, { type: 'keyUp', value: KEY[key] }] },
  ] });
  await app.command('DELETE', '/actions');
}

test('keys mark the shown photo; the list file gets the exact bytes', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-keys-'));
  const dir = path.join(root, '撮影 1');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  fs.writeFileSync(path.join(dir, 'A 1.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, 'B.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, 'B.CR2'), fs.readFileSync(path.join(REDUCED, 'CanonRaw.cr2')));
  fs.writeFileSync(path.join(dir, '花.JPG'), jpeg);
  const launch = path.join(dir, 'A 1.JPG');
  try {
    const app = await startApp({ args: [launch] });
    try {
      const first = await waitFor(async () => (await app.execute(VIEW)).total, '3', 30000);
      assert.equal(first, '3');
      await press(app, 'Insert');
      const one = hex('A 1.JPG');
      assert.equal(await waitFor(() => readList(dir), one), one);

      await press(app, 'ArrowRight');
      assert.equal((await app.execute(VIEW)).shown, 'B.JPG');
      await press(app, 'Insert');
      await press(app, 'ArrowRight');
      await press(app, 'Delete');
      const view = await app.execute(VIEW);
      assert.deepEqual([view.shown, view.del], ['花.JPG', '（1件）']);
      const two = hex('A 1.JPG\r\nB.JPG\tB.CR2');
      assert.equal(await waitFor(() => readList(dir), two), two, 'a deletion mark is not written');
      await sleep(600);
      assert.equal(readList(dir), two, 'nothing written after the last favourite change');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
