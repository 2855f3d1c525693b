'use strict';
// Showing photos in the browser build: the first photo, paging from the
// preload cache with name, chips and position at once, the object URLs kept
// within the memory tier over 200 photos of 24 megapixels, and real camera files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 240_000;
const REDUCED = path.join(FIXTURES, 'reduced');
const PHOTOS = 200;
const MID_TIER = { fit: 24, ahead: 4 }; // the tier of a 2 GB memory hint

/** 200 JPEGs of 6000 × 4000: hard links of four distinct pictures under their own names. */
function makeBurstFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-show-'));
  const sources = [1, 2, 3, 4].map((seed) => {
    const file = path.join(dir, `source${seed}.jpg`);
    execFileSync('convert', ['-seed', String(seed), '-size', '600x400', 'plasma:fractal',
      '-resize', '6000x4000!', '-quality', '85', file]);
    return file;
  });
  const photos = path.join(dir, 'photos');
  fs.mkdirSync(photos);
  const files = [];
  for (let i = 1; i <= PHOTOS; i += 1) {
    const file = path.join(photos, `IMG_${String(i).padStart(4, '0')}.jpg`);
    fs.linkSync(sources[i % sources.length], file);
    files.push(file);
  }
  return { dir, files };
}

// Runs before the page: counts the object URLs made and revoked and the
// decodes and encodes under way, and reports 2 GB of memory.
function countObjectUrls() {
  const made = new Set();
  const live = new Set();
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (obj) => {
    const url = create(obj);
    made.add(url);
    live.add(url);
    return url;
  };
  URL.revokeObjectURL = (url) => {
    live.delete(url);
    revoke(url);
  };
  let pending = 0;
  const counted = (run) => (...args) => {
    pending += 1;
    return run(...args).finally(() => { pending -= 1; });
  };
  window.createImageBitmap = counted(window.createImageBitmap.bind(window));
  const toBlob = HTMLCanvasElement.prototype.toBlob;
  HTMLCanvasElement.prototype.toBlob = function countedToBlob(done, ...rest) {
    pending += 1;
    return toBlob.call(this, (blob) => { pending -= 1; done(blob); }, ...rest);
  };
  window.__urls = { made, live, pending: () => pending };
  // No filmstrip tile comes into view (the strip reads as taking no width): thumbnails, kept for the
  // whole folder by design, stay out of the count.
  document.addEventListener('DOMContentLoaded', () => {
    Object.defineProperty(document.getElementById('filmstrip'), 'clientWidth', { get: () => 0 });
  });
  Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 2, configurable: true });
}

/** Clicks next and reads what the stage shows in the frame after the click. */
function clickNext(page) {
  return page.evaluate(async () => {
    const madeBefore = new Set(window.__urls.made);
    document.getElementById('btnNext').click();
    // the photo is shown in the frame after the click
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const img = document.getElementById('mainImg');
    const text = (id) => document.getElementById(id).textContent;
    return {
      fromCache: madeBefore.has(img.src) && window.__urls.live.has(img.src),
      name: text('curName'),
      position: text('curOverlayPos'),
      counter: text('counter'),
      // the four sources were written within 2 s, so every photo is in one burst: its chips are left aside
      chips: [...document.getElementById('badgePair').children]
        .filter((c) => !/^(連写|グループ内)/.test(c.textContent)).map((c) => c.outerHTML).join(''),
    };
  });
}

const liveUrls = (page) => page.evaluate(() => window.__urls.live.size);

// A replaced copy is revoked this long after (REPLACED_REVOKE_MS), and a little more.
const REVOKE_SETTLE_MS = 2000;

/** The live URL count once no decode or encode is under way and the count held for REVOKE_SETTLE_MS. */
function settledUrls(page) {
  return page.evaluate((holdMs) => new Promise((resolve) => {
    let count = -1;
    let since = performance.now();
    const started = since;
    const poll = () => {
      const now = performance.now();
      const live = window.__urls.live.size;
      if (window.__urls.pending() > 0 || live !== count) {
        count = live;
        since = now;
      }
      if (now - since >= holdMs || now - started > 30000) resolve(live);
      else setTimeout(poll, 50);
    };
    poll();
  }), REVOKE_SETTLE_MS);
}

/** Waits until the main image holds a loaded bitmap of the named photo's fit size. */
function waitForBitmap(page) {
  return page.waitForFunction(() => {
    const img = document.getElementById('mainImg');
    return img.complete && img.naturalWidth > 0 && img.naturalWidth < 6000;
  }, null, { timeout: 30_000 });
}

test('paging 200 photos of 24 megapixels: preloaded photos show at once, URLs stay within the tier', { timeout: TIMEOUT }, async () => {
  const folder = makeBurstFolder();
  try {
    await withBrowserBuild(async (page, info) => {
      await page.setInputFiles('#fileInputMulti', folder.files);
      await waitForBitmap(page);
      const first = await page.evaluate(() => ({
        name: document.getElementById('curName').textContent,
        width: document.getElementById('mainImg').naturalWidth,
        stage: document.getElementById('stage').clientWidth,
      }));
      assert.equal(first.name, 'IMG_0001.jpg');
      assert.equal(first.width, first.stage, 'decoded at the stage width, not the full 6000 px');

      // a photographer's pace: each next photo was decoded ahead
      for (let i = 2; i <= 6; i += 1) {
        await page.waitForTimeout(1500);
        const shown = await clickNext(page);
        const label = `IMG_${String(i).padStart(4, '0')}.jpg`;
        assert.deepEqual(shown, {
          fromCache: true,
          name: label,
          position: `${i} / ${PHOTOS}`,
          counter: `${i}/ ${PHOTOS} 枚`,
          chips: '<span class="chip">JPG</span>',
        }, label);
        await waitForBitmap(page);
      }

      // full speed through the rest, then let the last decodes end
      let peak = 0;
      for (let i = 7; i <= PHOTOS; i += 1) {
        await clickNext(page);
        if (i % 10 === 0) {
          await page.waitForTimeout(40);
          peak = Math.max(peak, await liveUrls(page));
        }
      }
      const settled = await settledUrls(page);
      assert.ok(settled <= MID_TIER.fit + 1, `live object URLs after paging: ${settled}`);
      assert.ok(peak <= MID_TIER.fit + 6, `live object URLs while paging: ${peak}`);
      const made = await page.evaluate(() => window.__urls.made.size);
      assert.ok(made > MID_TIER.fit * 2, `URLs made: ${made}`);
      assert.equal(await page.textContent('#curName'), 'IMG_0200.jpg');

      // next on the last photo wraps to the first
      const wrapped = await clickNext(page);
      assert.equal(wrapped.name, 'IMG_0001.jpg');
      await waitForBitmap(page);

      // another folder revokes every URL of the old one
      await page.setInputFiles('#fileInputMulti', folder.files.slice(0, 3));
      await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
      await waitForBitmap(page);
      assert.ok(await settledUrls(page) <= 3, 'only the new folder\'s copies are live');
      assert.deepEqual(info.errors, []);
    }, { initScript: countObjectUrls });
  } finally {
    fs.rmSync(folder.dir, { recursive: true, force: true });
  }
});

test('real camera files: every JPEG photo shows its bitmap, RAW-only photos their placeholder', { timeout: TIMEOUT }, async () => {
  const files = fs.readdirSync(REDUCED).map((name) => path.join(REDUCED, name));
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', files);
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '16');
    const seen = [];
    for (let i = 0; i < 16; i += 1) {
      await page.waitForFunction(() => {
        const img = document.getElementById('mainImg');
        const raw = !document.getElementById('rawOnlyBox').hidden;
        return raw || (img.complete && img.naturalWidth > 0 && window.__urls.live.has(img.src));
      }, null, { timeout: 20_000 });
      seen.push(await page.evaluate(() => ({
        name: document.getElementById('curName').textContent,
        raw: !document.getElementById('rawOnlyBox').hidden,
        chips: [...document.getElementById('badgePair').children].map((c) => c.textContent),
      })));
      await page.click('#btnNext');
    }
    const rawOnly = seen.filter((s) => s.raw).map((s) => s.name).sort();
    assert.deepEqual(rawOnly, ['CanonRaw.cr2', 'DNG.dng']);
    const fuji = seen.find((s) => s.name === 'FujiFilm.jpg');
    assert.deepEqual(fuji.chips, ['JPG', '+ RAW（RAF）']);
    const canonRaw = seen.find((s) => s.name === 'CanonRaw.cr2');
    assert.deepEqual(canonRaw.chips, ['RAWのみ']);
    assert.equal(new Set(seen.map((s) => s.name)).size, 16, 'every photo was shown once');
    assert.deepEqual(info.errors, []);
  }, { initScript: countObjectUrls });
});

test('a RAW-only photo is shown upright', { timeout: 60_000 }, async () => {
  const { writeTurnedRaw, SHOWN_UPRIGHT } = require('../turned-raw');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-raw-'));
  try {
    const file = writeTurnedRaw(dir);
    await withBrowserBuild(async (page, info) => {
      await page.setInputFiles('#fileInputMulti', [file]);
      const shown = await page.waitForFunction(`${SHOWN_UPRIGHT}`, null, { timeout: 30_000 });
      assert.deepEqual(await shown.jsonValue(), { portrait: true, top: 'red', bottom: 'blue' });
      assert.deepEqual(info.errors, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a RAW-only DNG whose first directory is its thumbnail is shown and sized as its preview', { timeout: 60_000 }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', [path.join(FIXTURES, 'raw', 'canon_eos_6d.dng')]);
    // the preview is 1024 × 683: the bitmap is as large as the stage fits it, not the thumbnail's 256 px
    const state = () => {
      const img = document.getElementById('mainImg');
      const stage = document.getElementById('stage');
      const fitW = Math.min(Math.ceil(stage.clientWidth * devicePixelRatio),
        Math.floor((stage.clientHeight * devicePixelRatio * 1024) / 683));
      const want = Math.min(1024, fitW);
      return { want, width: img.complete ? img.naturalWidth : 0, line: document.getElementById('curMeta').textContent };
    };
    const asPreview = `(${state})().width >= (${state})().want && /1024 × 683 px/.test((${state})().line)`;
    await page.waitForFunction(asPreview, null, { timeout: 20_000 }).catch(() => {});
    const { want, width, line } = await page.evaluate(state);
    assert.ok(want > 320 && width >= want, `bitmap ${width} px wide, ${want} wanted`);
    assert.match(line, /1024 × 683 px/);
    assert.deepEqual(info.errors, []);
  });
});
