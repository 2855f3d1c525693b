'use strict';
// Hostile folders against the real host: a link named like the list file
// must not turn a favourite mark into an overwritten photo, and where the
// list cannot be written into the folder, the manual save goes where the
// user chooses in the host's save dialog, or says that it failed.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { withApp, waitFor, waitUntil } = require('./webdriver');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 120000 };
const REDUCED = path.join(require('../fixtures').FIXTURES, 'reduced');
const LIST = 'kivrana-favorites.txt';

const view = (app) => app.execute(`
  const text = (id) => document.getElementById(id).textContent;
  return { total: text('statTotal'), toast: text('toast') };`);

function photoFolder() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-safety-'));
  const dir = path.join(root, 'Card');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  fs.writeFileSync(path.join(dir, 'IMG_1.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, 'IMG_2.JPG'), jpeg);
  return { root, dir, jpeg };
}

test('marking a favourite beside a list-file link to a photo leaves the photo and the link as they were', TIMEOUT, () => {
  const { root, dir, jpeg } = photoFolder();
  fs.symlinkSync('IMG_1.JPG', path.join(dir, LIST));
  return withApp({ args: [path.join(dir, 'IMG_2.JPG')] }, async (app) => {
    await waitUntil(async () => (await view(app)).total === '2', 30000, 'the photos');
    await app.execute("document.getElementById('btnPick').click()");
    const toast = await waitFor(async () => (await view(app)).toast, 'お気に入り一覧を保存できませんでした');
    assert.equal(toast, 'お気に入り一覧を保存できませんでした');
    assert.deepEqual(fs.readFileSync(path.join(dir, 'IMG_1.JPG')), jpeg, 'the photo keeps its bytes');
    assert.equal(fs.readlinkSync(path.join(dir, LIST)), 'IMG_1.JPG', 'the link is still the link');
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});

test('where the list cannot be written, the manual save writes where the save dialog says, in Downloads by default', TIMEOUT, () => {
  const { root, dir } = photoFolder();
  // The folder is read-only; a folder under the list's name stops the write also for root, whom modes do not stop.
  fs.mkdirSync(path.join(dir, LIST));
  fs.chmodSync(dir, 0o555);
  const config = path.join(root, 'config');
  const downloads = path.join(root, 'ダウンロード');
  fs.mkdirSync(config);
  fs.mkdirSync(downloads);
  fs.writeFileSync(path.join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return withApp({ args: [path.join(dir, 'IMG_1.JPG')], env: { XDG_CONFIG_HOME: config } }, async (app) => {
    await waitUntil(async () => (await view(app)).total === '2', 30000, 'the photos');
    await app.execute("document.getElementById('btnPick').click()");
    const failed = await waitFor(async () => (await view(app)).toast, 'お気に入り一覧を保存できませんでした');
    assert.equal(failed, 'お気に入り一覧を保存できませんでした', 'the automatic save fails');
    await app.execute("document.getElementById('btnDownloadList').click()");
    const box = await waitUntil(() => windowsOf(app.pid).find((w) => w.title === '一覧を .txt で保存'), 20000, 'the save dialog');
    execFileSync('xdotool', ['windowfocus', '--sync', String(parseInt(box.id, 16)), 'key', 'Return']);
    const saved = path.join(downloads, LIST);
    await waitUntil(() => fs.existsSync(saved), 20000, 'the saved file');
    assert.equal(fs.readFileSync(saved, 'utf8'), 'IMG_1.JPG');
    assert.equal(await waitFor(async () => (await view(app)).toast, '💾 一覧を .txt で保存しました（1件）'),
      '💾 一覧を .txt で保存しました（1件）');
  }).finally(() => {
    fs.chmodSync(dir, 0o755);
    fs.rmSync(root, { recursive: true, force: true });
  });
});
