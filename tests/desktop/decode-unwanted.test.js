'use strict';
// A slow photo paged past stops decoding: its render is answered "no longer
// wanted" long before its decode could end, and the photo then shown appears
// while the slow file would still be decoding.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 240000 };
const PHOTOS = 50;
const BUILD = path.resolve(__dirname, '..', '..', process.env.KIVRANA_BUILD_DIR || 'build');
const WRITER = path.join(BUILD, 'tests', 'desktop', 'progressive-jpeg-writer');
const name = (i) => `IMG_${String(i).padStart(2, '0')}.jpg`;
// PageUp from the launch photo reaches the slow one; three PageDowns then go
// beyond any preload of the photos passed.
const LAUNCH = name(21);
const SLOW = name(11);
const TARGET = name(41);

const SHOWN = `
  const name = arguments[0];
  const img = document.getElementById('mainImg');
  const started = performance.now();
  const shown = () => document.getElementById('curName').textContent === name && img.complete && img.naturalWidth > 0;
  while (!shown() && performance.now() - started < 60000) await new Promise((r) => setTimeout(r, 20));
  return shown() ? performance.now() - started : null;`;

// Records each sized render of the slow photo: when it was asked, and how and when it ended.
const WATCH_SLOW = `
  const slow = window.__slow = [];
  const invoke = __HOST__.core.invoke;
  __HOST__.core.invoke = (command, args) => {
    const answer = invoke(command, args);
    if (command === 'image.render' && args.path.endsWith('/' + arguments[0]) && args.width > 192) {  // not its thumbnail
      const entry = { asked: performance.now(), outcome: null, at: null };
      slow.push(entry);
      answer.then(() => 'decoded', (e) => e.code).then((outcome) => Object.assign(entry, { outcome, at: performance.now() }));
    }
    return answer;
  };`;

const WAIT_ASKED = `
  const started = performance.now();
  while (!window.__slow.length && performance.now() - started < 30000) await new Promise((r) => setTimeout(r, 20));
  return window.__slow.length;`;

const WAIT_SETTLED = `
  const started = performance.now();
  while (window.__slow.some((e) => !e.outcome) && performance.now() - started < 60000) await new Promise((r) => setTimeout(r, 20));
  return window.__slow;`;

const key = (k) => `document.dispatchEvent(new KeyboardEvent('keydown', { key: '${k}' }))`;

test('a progressive photo paged past stops decoding, and the photo shown appears meanwhile', TIMEOUT, async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-unwanted-'));
  const photo = path.join(root, name(1));
  fs.copyFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'), photo);
  for (let i = 2; i <= PHOTOS; i += 1) if (name(i) !== SLOW) fs.linkSync(photo, path.join(root, name(i)));
  // 12000 x 12000, 254 scans: seconds of decoding, whatever size is asked for.
  execFileSync(WRITER, [path.join(root, SLOW), '12000', '12000', '4']);
  const app = await startApp({ args: [path.join(root, LAUNCH)] });
  try {
    assert.notEqual(await app.execute(SHOWN, [LAUNCH]), null, 'the launch photo is shown');
    await app.execute(WATCH_SLOW, [SLOW]);
    await app.execute(key('PageUp'));
    assert.ok(await app.execute(WAIT_ASKED), 'the slow photo is being decoded');
    const paged = await app.execute(`${key('PageDown')}; ${key('PageDown')}; ${key('PageDown')}; return performance.now();`);
    const shownAfter = await app.execute(SHOWN, [TARGET]);
    assert.notEqual(shownAfter, null, 'the photo paged to is shown');
    const renders = await app.execute(WAIT_SETTLED);
    const line = `slow renders ${JSON.stringify(renders.map((r) => [r.outcome, r.at && Math.round(r.at - paged)]))}, ` +
      `photo shown ${Math.round(shownAfter)} ms after paging`;
    t.diagnostic(line);
    assert.ok(renders.length > 0 && renders.every((r) => r.outcome === 'unavailable'), line);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
