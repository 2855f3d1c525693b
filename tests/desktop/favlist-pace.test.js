'use strict';
// Marking at a culling pace, one photo every 250 ms for 6 s, reaches the list
// file while the marking goes on, not only once the user pauses.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitUntil } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const LIST = 'kivrana-favorites.txt';
const PACE_MS = 250;
const MARKS = 24;
const names = Array.from({ length: MARKS }, (_, i) => `IMG_${String(i + 1).padStart(2, '0')}.JPG`);

// Marks the shown photo and pages on, once per pace, in the page's own time.
const MARK_AND_PAGE = `
  const [count, pace] = arguments;
  return (async () => {
    for (let i = 0; i < count; i++) {
      document.getElementById('btnPick').click();
      document.getElementById('btnNext').click();
      await new Promise((resolve) => setTimeout(resolve, pace));
    }
    return count;
  })();`;

const listLines = (dir) => {
  const file = path.join(dir, LIST);
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\r\n').filter(Boolean) : [];
};

test('marks made every 250 ms for 6 s are on disk before the marking stops', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-pace-'));
  const dir = path.join(root, 'Shoot');
  fs.mkdirSync(dir);
  const jpeg = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'));
  for (const name of names) fs.writeFileSync(path.join(dir, name), jpeg);
  try {
    const app = await startApp({ args: [path.join(dir, names[0])] });
    try {
      await waitUntil(async () => (await app.execute("return document.getElementById('statTotal').textContent")) === String(MARKS),
        30000, 'every photo loaded');
      let marking = true;
      const run = app.execute(MARK_AND_PAGE, [MARKS, PACE_MS]).finally(() => { marking = false; });
      const early = names.slice(0, 4);
      const seenWhileMarking = await waitUntil(() => {
        const lines = listLines(dir);
        if (early.every((name) => lines.includes(name))) return { marking, lines: lines.length };
        return marking ? null : { marking, lines: lines.length };
      }, 30000, 'the first marks on disk');
      assert.equal(await run, MARKS);
      assert.equal(seenWhileMarking.marking, true, `the first marks reached the disk only after the marking (${seenWhileMarking.lines} lines)`);
      const all = await waitUntil(() => (listLines(dir).length === MARKS ? listLines(dir) : null), 10000, 'every mark on disk');
      assert.deepEqual(all, names);
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
