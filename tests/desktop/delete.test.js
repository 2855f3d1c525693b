'use strict';
// Deleting candidates through the real host, on a temporary folder: after the
// second click exactly the candidates' files are gone (a file removed from
// outside meanwhile counts as removed), the copy made before stays, and the
// list file no longer names a deleted favourite.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { withApp, waitUntil } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const REDUCED = path.join(FIXTURES, 'reduced');
const CLICK = (id) => `document.getElementById(${JSON.stringify(id)}).click()`;
const LIST = 'kivrana-favorites.txt';

/** Every file below dir as a sorted list of relative paths. */
function tree(dir) {
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(dir, path.join(entry.parentPath || entry.path, entry.name)))
    .sort();
}

/** The toast once the dialog has closed itself. */
function closedWithToast(app, modal) {
  return waitUntil(async () => {
    const text = await app.execute(`return document.getElementById('${modal}').hidden && document.getElementById('toast').textContent`);
    return text || null;
  }, 30000, `${modal} to close`);
}

test('desktop: the candidates\' files are deleted for good, and nothing else', TIMEOUT, () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-delete-'));
  const dir = path.join(root, 'Shoot');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  fs.writeFileSync(path.join(dir, 'IMG_1.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, 'IMG_1.CR2'), fs.readFileSync(path.join(REDUCED, 'CanonRaw.cr2')));
  fs.writeFileSync(path.join(dir, "it's & (2).JPG"), jpeg);
  fs.writeFileSync(path.join(dir, 'IMG_3.JPG'), jpeg);
  return withApp({ args: [path.join(dir, 'IMG_1.JPG')] }, async (app) => {
    await waitUntil(() => app.execute("return document.getElementById('statTotal').textContent === '3'"), 30000, 'the photos');
    // IMG_1 is a favourite and a candidate; "it's & (2)" a candidate only.
    await app.execute(`${CLICK('btnPick')}; ${CLICK('btnDelCand')}; ${CLICK('btnNext2')}; ${CLICK('btnNext2')}; ${CLICK('btnDelCand')}`);
    await waitUntil(() => fs.existsSync(path.join(dir, LIST)), 10000, 'the list file');

    await app.execute(`${CLICK('btnBulkCopy')}; document.getElementById('bulkFolderInput').value = 'best'; ${CLICK('btnBulkRun')}`);
    assert.equal(await closedWithToast(app, 'bulkModal'), '📦 1枚・2ファイルを「best」へコピーしました');

    await app.execute(`${CLICK('btnDelBulk')}; ${CLICK('btnDelRun')}`);
    assert.equal(await app.execute("return document.getElementById('btnDelRun').textContent"), '完全に削除する');
    assert.equal(tree(dir).length, 7, 'the first click deletes nothing');
    fs.rmSync(path.join(dir, 'IMG_1.CR2'));
    await app.execute(CLICK('btnDelRun'));
    assert.equal(await closedWithToast(app, 'delModal'), '🗑 2件（3ファイル）を完全に削除しました');
    assert.deepEqual(tree(dir), ['IMG_3.JPG', path.join('best', 'IMG_1.CR2'), path.join('best', 'IMG_1.JPG'), LIST]);
    assert.equal(await app.execute("return document.getElementById('statTotal').textContent"), '1');
    await waitUntil(() => fs.readFileSync(path.join(dir, LIST), 'utf8') === '', 10000, 'the list file without IMG_1');
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});
