'use strict';
// The desktop build opens the launch photo's folder through the host's file
// service, in stages from that photo outward.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const REDUCED = path.join(FIXTURES, 'reduced');

function tempFolder(name) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-open-'));
  const dir = path.join(root, name);
  fs.mkdirSync(dir);
  return { root, dir };
}

// Samples, every 10 ms in the page, the counter and the number of photos the
// composition filter counts, until every one of total photos is in the list.
const WATCH = `
  const total = arguments[0];
  const started = performance.now();
  return new Promise((resolve) => {
    const samples = [];
    const poll = () => {
      const counter = document.getElementById('counter').textContent;
      const listed = Number((/（(\\d+)）/.exec(document.getElementById('filterSel').options[0].textContent) || [0, 0])[1]);
      samples.push({ counter, listed });
      if (listed === total || performance.now() - started > 25000) resolve(samples);
      else setTimeout(poll, 10);
    };
    poll();
  });`;

test('the launch photo\'s folder opens at that photo', TIMEOUT, async () => {
  const { root, dir } = tempFolder('Trip 2026');
  const source = fs.readFileSync(path.join(REDUCED, 'Canon.jpg'));
  for (let i = 1; i <= 25; i++) fs.writeFileSync(path.join(dir, `IMG_${i}.JPG`), source);
  fs.writeFileSync(path.join(dir, 'IMG_13.CR2'), fs.readFileSync(path.join(REDUCED, 'CanonRaw.cr2')));
  fs.mkdirSync(path.join(dir, 'セレクト'));
  fs.writeFileSync(path.join(dir, 'セレクト', 'IMG_99.JPG'), source);
  const app = await startApp({ args: [path.join(dir, 'IMG_13.JPG')] });
  try {
    const samples = await app.execute(WATCH, [25]);
    const view = await app.execute(`
      const text = (id) => document.getElementById(id).textContent;
      return { counter: text('counter'), total: text('statTotal'), raw: text('statRaw'), name: text('folderName'),
               chips: text('topChips') };`);
    assert.equal(samples[samples.length - 1].listed, 25);
    assert.deepEqual(view, { counter: '13/ 25 枚', total: '25', raw: '1', name: 'IMG_13.JPG', chips: 'JPG+RAW' });
    const hostCalls = await app.execute(`
      return ['host get_launch_file', 'host fs.readDir', 'host image.render'].map((name) =>
        performance.getEntriesByName(name, 'measure').filter((m) => m.duration >= 0 && m.detail.ok).length);`);
    assert.ok(hostCalls.every((n) => n >= 1), `the host calls on the timeline: ${hostCalls}`);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a folder of 2,000 files shows its first photo counted against the folder total before the last file is in', TIMEOUT, async () => {
  const { root, dir } = tempFolder('burst');
  const jpeg = path.join(root, 'one.jpg');
  const raw = path.join(root, 'one.nef');
  fs.copyFileSync(path.join(REDUCED, 'Nikon.jpg'), jpeg);
  fs.copyFileSync(path.join(REDUCED, 'Nikon.nef'), raw);
  for (let i = 1; i <= 1000; i++) {
    const base = `DSC_${String(i).padStart(4, '0')}`;
    fs.linkSync(jpeg, path.join(dir, `${base}.JPG`));
    fs.linkSync(raw, path.join(dir, `${base}.NEF`));
  }
  const app = await startApp({ args: [path.join(dir, 'DSC_0500.JPG')] });
  try {
    const samples = await app.execute(WATCH, [1000]);
    const early = samples.find((s) => s.listed > 0 && s.listed < 1000);
    assert.ok(early, `a sample while the folder was still loading (${samples.length} samples)`);
    assert.match(early.counter, /^\d+\/ 1000 枚$/, 'counted against the folder total while loading');
    assert.equal(samples[samples.length - 1].listed, 1000);
    const end = await app.execute(`
      const text = (id) => document.getElementById(id).textContent;
      return { counter: text('counter'), raw: text('statRaw') };`);
    assert.deepEqual(end, { counter: '500/ 1000 枚', raw: '1000' });
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('the scan reads a folder of RAW-only photos through the host\'s walked RAW and CR3 heads', TIMEOUT, async () => {
  const { root, dir } = tempFolder('raws');
  const raws = ['Nikon.nef', 'DNG.dng', 'FujiFilm.raf', 'Panasonic.rw2', 'CanonRaw.cr2', 'CanonRaw.cr3'];
  raws.forEach((name, i) => fs.copyFileSync(path.join(REDUCED, name), path.join(dir, `IMG_${i + 1}${path.extname(name)}`)));
  const app = await startApp({ args: [path.join(dir, 'IMG_1.nef')] });
  try {
    const samples = await app.execute(WATCH, [raws.length]);
    assert.equal(samples[samples.length - 1].listed, raws.length);
    const calls = await app.execute(`
      const started = performance.now();
      const count = (name) => performance.getEntriesByName(name, 'measure').filter((m) => m.detail.ok).length;
      const asked = () => ({ raw: count('host metadata.rawHeads'), cr3: count('host metadata.cr3Heads') });
      while ((asked().raw === 0 || asked().cr3 === 0) && performance.now() - started < 30000) {
        await new Promise((r) => setTimeout(r, 20));
      }
      return asked();`);
    assert.ok(calls.raw >= 1 && calls.cr3 >= 1, `walked heads asked for: ${JSON.stringify(calls)}`);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
