'use strict';
// The bulk copy through the real host: the favourites' files land in the
// subfolder of the opened folder byte for byte, replacing files of the same
// name, and names that would leave the folder are refused with nothing written.
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { withApp, waitUntil } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const REDUCED = path.join(FIXTURES, 'reduced');

/** Every file below dir as relative path -> a digest of its bytes. */
function tree(dir) {
  const out = {};
  for (const entry of fs.readdirSync(dir, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) {
      const full = path.join(entry.parentPath || entry.path, entry.name);
      out[path.relative(dir, full)] = digest(fs.readFileSync(full));
    }
  }
  return out;
}

const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);
const CLICK = (id) => `document.getElementById(${JSON.stringify(id)}).click()`;

async function runCopy(app, name) {
  await app.execute(`${CLICK('btnBulkCopy')};
    document.getElementById('bulkFolderInput').value = arguments[0];
    ${CLICK('btnBulkRun')};`, [name]);
}

test('desktop: favourites are copied into the subfolder; "." and ".." are refused', TIMEOUT, () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-bulk-'));
  const dir = path.join(root, 'Shoot');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  const raw = fs.readFileSync(path.join(REDUCED, 'CanonRaw.cr2'));
  fs.writeFileSync(path.join(dir, 'IMG_1.JPG'), jpeg);
  fs.writeFileSync(path.join(dir, 'IMG_1.CR2'), raw);
  fs.writeFileSync(path.join(dir, "it's & (2).JPG"), jpeg);
  fs.writeFileSync(path.join(dir, 'IMG_3.JPG'), jpeg);
  fs.mkdirSync(path.join(dir, 'best', '2026'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'best', '2026', 'IMG_1.JPG'), 'older');
  return withApp({ args: [path.join(dir, 'IMG_1.JPG')] }, async (app) => {
    await waitUntil(() => app.execute("return document.getElementById('statTotal').textContent === '3'"), 30000, 'the photos');
    await app.execute(`${CLICK('btnPick')}; ${CLICK('btnNext2')}; ${CLICK('btnNext2')}; ${CLICK('btnPick')}`);
    // Marking saves the list file; the folder is taken as it stands once that has landed.
    await waitUntil(() => fs.existsSync(path.join(dir, 'kivrana-favorites.txt')), 10000, 'the list file');
    const before = tree(dir);

    for (const name of ['.', '..', '../escape', 'best/..']) {
      await runCopy(app, name);
      const result = await app.execute("return document.getElementById('bulkResult').textContent");
      assert.match(result, /は使えません。/, name);
    }
    assert.deepEqual(tree(dir), before, 'refused names write nothing');
    assert.deepEqual(fs.readdirSync(root), ['Shoot']);

    await runCopy(app, ' best/2026 ');
    const toast = await waitUntil(async () => {
      const text = await app.execute("return document.getElementById('bulkModal').hidden && document.getElementById('toast').textContent");
      return text || null;
    }, 30000, 'the copy');
    assert.equal(toast, '📦 2枚・3ファイルを「best/2026」へコピーしました');
    assert.deepEqual(tree(dir), {
      ...before,
      [path.join('best', '2026', 'IMG_1.JPG')]: digest(jpeg),
      [path.join('best', '2026', 'IMG_1.CR2')]: digest(raw),
      [path.join('best', '2026', "it's & (2).JPG")]: digest(jpeg),
    });
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});
