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
const KEY = { Insert: '\uE016', Delete: '\uE017', ArrowRight: '\uE014', Escape: '\uE00C' };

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

/** Clicks an element through the driver, as the mouse does. */
async function clickElement(app, selector) {
  const element = await app.command('POST', '/element', { using: 'css selector', value: selector });
  await app.command('POST', `/element/${Object.values(element)[0]}/click`, {});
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

test('keys never act behind the settings or the change log; Escape closes them; a menu choice or a click on the photo gives the keys back', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-keys-'));
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  for (const name of ['A.JPG', 'B.JPG', 'C.JPG']) fs.writeFileSync(path.join(root, name), jpeg);
  try {
    const app = await startApp({ args: [path.join(root, 'A.JPG')] });
    try {
      assert.equal(await waitFor(async () => (await app.execute(VIEW)).total, '3', 30000), '3');
      // a start with a photo is in view mode; the menus and the settings are select mode's
      await app.execute("document.getElementById('btnToSelect').click()");
      assert.equal(await waitFor(() => app.execute("return document.body.classList.contains('view-mode')"), false), false);
      const hidden = (id) => app.execute(`return document.getElementById('${id}').hidden`);
      for (const [opener, modal] of [['#btnSettings', 'settingsModal'], ['#brandBadge', 'changelogModal']]) {
        await clickElement(app, opener);
        assert.equal(await waitFor(() => hidden(modal), false), false, `${modal} open`);
        for (const key of ['ArrowRight', 'Delete', 'Insert']) await press(app, key);
        assert.deepEqual(await app.execute(VIEW), { total: '3', shown: 'A.JPG', del: '' }, `${modal}: nothing behind it`);
        await press(app, 'Escape');
        assert.equal(await waitFor(() => hidden(modal), true), true, `${modal} closed by Escape`);
      }
      assert.equal(readList(root), null, 'nothing was marked');

      // the click that opens the menu focuses it; the driver's click on an option does not
      await app.execute("document.getElementById('filterSel').focus()");
      await clickElement(app, '#filterSel option[value="jpg"]');
      await press(app, 'ArrowRight');
      assert.equal((await app.execute(VIEW)).shown, 'B.JPG', 'after a choice in the filter menu the arrows page');

      await app.execute("document.getElementById('sortSel').focus()");
      await clickElement(app, '#stage');
      await press(app, 'ArrowRight');
      assert.equal((await app.execute(VIEW)).shown, 'C.JPG', 'after a click on the photo the arrows page');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
