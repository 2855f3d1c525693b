'use strict';
// The desktop build shows the launch photo from host-backed files and pages
// through its folder with the arrow buttons.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const CAMERA_JPEG = path.join(FIXTURES, 'reduced', 'Canon.jpg');
const PHOTOS = 24;
// Past the launch photo's preload window (IMG_05 and the next 14 at most, the
// largest tier's), so the photo after it is asked for once the watch is in.
const WALKED_TO = 20;
const name = (n) => `IMG_${String(n).padStart(2, '0')}.jpg`;

// Resolves, in the page, once the main image holds a loaded bitmap of the named photo.
const SHOWN = `
  const name = arguments[0];
  const started = performance.now();
  return new Promise((resolve) => {
    const poll = () => {
      const img = document.getElementById('mainImg');
      const state = { name: document.getElementById('curName').textContent, width: img.naturalWidth,
        complete: img.complete, src: img.src.slice(0, 5), stageHidden: document.getElementById('stage').hidden };
      if ((state.name === name && img.complete && img.naturalWidth > 0) || performance.now() - started > 20000) resolve(state);
      else setTimeout(poll, 20);
    };
    poll();
  });`;

// Lists the photos whose host render comes back from now on. The page stores
// a copy in the same turn its render resolves, so a later timer sees it stored.
// The launch photo and its first neighbours may be in before it: the page asks
// for them as it starts.
const WATCH_RENDERS = `
  const rendered = window.__rendered = [];
  const invoke = __HOST__.core.invoke;
  __HOST__.core.invoke = (command, args) => {
    const answer = invoke(command, args);
    // Sized copies only: a 192 px filmstrip thumbnail of the same file is not the copy shown.
    if (command === 'image.render' && args.width > 192) answer.then(() => rendered.push(args.path.split('/').pop()), () => {});
    return answer;
  };`;

const RENDERED = `
  const started = performance.now();
  while (!window.__rendered.includes(arguments[0]) && performance.now() - started < 20000) {
    await new Promise((r) => setTimeout(r, 20));
  }
  return window.__rendered.includes(arguments[0]);`;

const NEXT_FROM_CACHE = `
  const before = document.getElementById('mainImg').src;
  document.getElementById('btnNext').click();
  // shown in the frame after the click
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const after = document.getElementById('mainImg').src;
  return { changedAtOnce: after !== before, name: document.getElementById('curName').textContent,
           position: document.getElementById('curOverlayPos').textContent };`;

test('the launch photo is shown and the arrow buttons page through its folder', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-show-'));
  for (let i = 1; i <= PHOTOS; i += 1) fs.copyFileSync(CAMERA_JPEG, path.join(root, name(i)));
  const app = await startApp({ args: [path.join(root, name(5))] });
  try {
    await app.execute(WATCH_RENDERS);
    const launch = await app.execute(SHOWN, [name(5)]);
    assert.deepEqual(launch, { name: name(5), width: launch.width, complete: true, src: 'blob:', stageHidden: false });
    assert.ok(launch.width > 0);
    for (let n = 6; n <= WALKED_TO; n += 1) {
      await app.execute("document.getElementById('btnNext').click()");
      assert.equal((await app.execute(SHOWN, [name(n)])).name, name(n));
    }

    // preloaded neighbours swap in within the frame after the click
    assert.ok(await app.execute(RENDERED, [name(WALKED_TO + 1)]), 'the next photo was decoded ahead');
    assert.deepEqual(await app.execute(NEXT_FROM_CACHE),
      { changedAtOnce: true, name: name(WALKED_TO + 1), position: `${WALKED_TO + 1} / ${PHOTOS}` });
    assert.equal((await app.execute(SHOWN, [name(WALKED_TO + 1)])).name, name(WALKED_TO + 1));

    await app.execute("document.getElementById('btnPrev').click(); document.getElementById('btnPrev').click()");
    const back = await app.execute(SHOWN, [name(WALKED_TO - 1)]);
    assert.equal(back.name, name(WALKED_TO - 1));
    assert.ok(back.width > 0, 'the bitmap of the photo two back');
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a RAW-only photo is shown upright', TIMEOUT, async () => {
  const { writeTurnedRaw, SHOWN_UPRIGHT } = require('../turned-raw');
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-raw-'));
  const app = await startApp({ args: [writeTurnedRaw(root)] });
  try {
    const shown = await app.execute(`
      const started = performance.now();
      for (;;) {
        const shown = ${SHOWN_UPRIGHT};
        if ((shown && shown.portrait) || performance.now() - started > 30000) return shown;
        await new Promise((r) => setTimeout(r, 50));
      }`);
    assert.deepEqual(shown, { portrait: true, top: 'red', bottom: 'blue' });
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a RAW-only DNG whose first directory is its thumbnail is shown and sized as its preview', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-raw-'));
  const file = path.join(root, 'canon_eos_6d.dng');
  fs.copyFileSync(path.join(FIXTURES, 'raw', 'canon_eos_6d.dng'), file);
  const app = await startApp({ args: [file] });
  try {
    // the preview is 1024 × 683: the bitmap is as wide as the stage allows, not the thumbnail's 256 px
    const state = await app.execute(`
      const started = performance.now();
      for (;;) {
        const img = document.getElementById('mainImg');
        const want = Math.min(1024, Math.ceil(document.getElementById('stage').clientWidth * devicePixelRatio));
        const state = { want, width: img.complete ? img.naturalWidth : 0, line: document.getElementById('curMeta').textContent };
        const done = state.width >= want && /1024 × 683 px/.test(state.line);
        if (done || performance.now() - started > 20000) return state;
        await new Promise((r) => setTimeout(r, 50));
      }`);
    assert.ok(state.want > 320 && state.width >= state.want, `bitmap ${state.width} px wide, ${state.want} wanted`);
    assert.match(state.line, /1024 × 683 px/);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
