'use strict';
// A held arrow in the desktop build, by real key events right after the
// folder opens: every press counts, and Insert after the burst marks the
// photo the presses lead to, in the page and in the folder's list file.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitFor } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const LIST = 'kivrana-favorites.txt';
const KEY = { Insert: '\uE016', ArrowRight: '\uE014' };
const PHOTOS = 120;
const PRESSES = 60;
const name = (n) => `IMG_${String(n).padStart(4, '0')}.JPG`;

// From here on: each photo asked of the host at a viewing size (not a thumbnail), and each photo named on the stage.
const WATCH = `
  window.__rendered = [];
  window.__named = [];
  const invoke = __HOST__.core.invoke;
  __HOST__.core.invoke = (command, args) => {
    if (command === 'image.render' && args && args.width > 192) window.__rendered.push(args.path.split('/').pop());
    return invoke(command, args);
  };
  const name = document.getElementById('curName');
  new MutationObserver(() => window.__named.push(name.textContent)).observe(name, { childList: true, characterData: true, subtree: true });`;

const VIEW = `
  const text = (id) => document.getElementById(id).textContent;
  return { total: text('statTotal'), shown: text('curName') };`;

test('60 arrows in one burst and Insert: the 61st photo is shown and is the one marked', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-burst-'));
  const dir = path.join(root, 'burst');
  fs.mkdirSync(dir);
  const source = path.join(root, 'source.jpg');
  fs.copyFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'), source);
  for (let n = 1; n <= PHOTOS; n++) fs.linkSync(source, path.join(dir, name(n)));
  try {
    const app = await startApp({ args: [path.join(dir, name(1))] });
    try {
      assert.equal(await waitFor(async () => (await app.execute(VIEW)).shown, name(1), 30000), name(1));
      await app.execute(WATCH);
      const tap = (key) => [{ type: 'keyDown', value: KEY[key] }, { type: 'keyUp', value: KEY[key] }];
      await app.command('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions: [
        ...Array.from({ length: PRESSES }, () => tap('ArrowRight')).flat(), ...tap('Insert')] }] });
      await app.command('DELETE', '/actions');
      const target = name(PRESSES + 1);
      assert.equal(await waitFor(async () => (await app.execute(VIEW)).shown, target, 20000), target, 'no press is lost');
      const list = Buffer.from(target, 'utf8').toString('hex');
      const read = () => (fs.existsSync(path.join(dir, LIST)) ? fs.readFileSync(path.join(dir, LIST)).toString('hex') : null);
      assert.equal(await waitFor(read, list, 20000), list, 'the list file holds the photo the presses lead to, alone');
      const { rendered, named } = await app.execute('return { rendered: window.__rendered, named: window.__named };');
      assert.ok(rendered.includes(target), 'the photo landed on is decoded');
      // Beyond the reach of the preloads around the start and the landing, a photo is decoded only when it was shown.
      const passedOver = Array.from({ length: 40 }, (_, i) => name(i + 17)).filter((n) => !named.includes(n));
      assert.deepEqual(passedOver.filter((n) => rendered.includes(n)), [], 'no photo passed over is decoded');
      assert.ok(new Set(rendered).size < PRESSES / 2, `few photos decoded: ${[...new Set(rendered)].join(' ')}`);
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
