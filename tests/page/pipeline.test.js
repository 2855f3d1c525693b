'use strict';
// Image pipeline: memory tiers, fit widths, fit-size decoding, resolution
// steps, trimming, preloading and object-URL lifetimes, over a fake decoder
// whose bitmaps arrive when a test lets them.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

// ---- Memory tiers ----------------------------------------------------------------------

test('automatic tier from the browser hint and from the host memory', () => {
  const { get } = openViewerPage();
  const browserTier = get('browserTier');
  const hostTier = get('hostTier');
  // browser hint in GB: never max
  for (const [gb, tier] of [[null, 'low'], [0.5, 'low'], [1.99, 'low'], [2, 'mid'], [4, 'std'], [8, 'high'], [32, 'high']]) {
    assert.equal(browserTier(gb), tier, `hint ${gb}`);
  }
  // host answer in MiB
  for (const [mb, tier] of [[1000, 'low'], [2048, 'mid'], [4095, 'mid'], [4096, 'std'], [8192, 'high'], [16235, 'high'], [16384, 'max']]) {
    assert.equal(hostTier(mb), tier, `${mb} MiB`);
  }
});

test('the host answer sets the tier, the memory text and the caps; 0 or a failed call keeps the browser tier', async () => {
  const page = openViewerPage({ navigator: { deviceMemory: 8, hardwareConcurrency: 8 } });
  const info = page.el('cacheInfo');
  page.run('applyCacheProfile()');
  assert.equal(page.get('autoTier'), 'high');
  assert.equal(info.textContent,
    '先読みキャッシュ：表示用 最大100枚保持 ・ 先読み 前10枚／後3枚 ・ 元解像度は最大3枚まで（おまかせ（端末メモリ 約8GB → 多め相当））。');

  for (const answer of [0, -5, '16384', null]) page.run(`onHostMemory(${JSON.stringify(answer)})`);
  assert.equal(page.get('autoTier'), 'high');
  assert.equal(page.get('totalMemoryMB'), null);

  page.run('onHostMemory(16235)');
  assert.deepEqual([page.get('autoTier'), page.get('realMemGB'), page.get('sizedCap'), page.get('fullCap')], ['high', 15.9, 100, 3]);
  assert.match(info.textContent, /（おまかせ（実メモリ 約15.9GB → 多め相当））。$/);
  page.run('onHostMemory(16384)');
  assert.deepEqual([page.get('autoTier'), page.get('sizedCap'), page.get('fullCap')], ['max', 128, 4]);

  // a fixed mode wins over the automatic tier and shows its own name
  page.run("takeSetting('cacheMode', 'low'); applyCacheProfile()");
  assert.equal(info.textContent,
    '先読みキャッシュ：表示用 最大12枚保持 ・ 先読み 前3枚／後2枚 ・ 元解像度は最大1枚まで（少なめ）。');
  page.run("takeSetting('cacheMode', 'auto'); realMemGB = null; devMem = null; autoTier = 'low'");
  assert.equal(page.run('cacheModeText()'), 'おまかせ（端末メモリ 不明 → 少なめ相当）');

  // the desktop build asks the host; a rejected call changes nothing
  const host = { core: { invoke: async (cmd) => { if (cmd === 'total_memory_mb') throw new Error('no'); return null; } } };
  const desktop = openViewerPage({ navigator: { deviceMemory: 4 } }, { __HOST__: host });
  desktop.run('initDesktop()');
  await drain(desktop);
  assert.equal(desktop.get('autoTier'), 'std');
});

test('idle full-resolution decoding needs 4 GB, 4 processors and no data saving', () => {
  const cases = [
    [{ deviceMemory: 8, hardwareConcurrency: 8 }, true],
    [{}, true], // nothing reported: 4 GB and 4 processors are assumed
    [{ deviceMemory: 2, hardwareConcurrency: 8 }, false],
    [{ deviceMemory: 8, hardwareConcurrency: 2 }, false],
    [{ deviceMemory: 8, hardwareConcurrency: 8, connection: { saveData: true } }, false],
  ];
  for (const [navigator, expected] of cases) {
    assert.equal(openViewerPage({ navigator }).get('headroom'), expected, JSON.stringify(navigator));
  }
  const page = openViewerPage({ navigator: { deviceMemory: 2 } });
  page.run('onHostMemory(8192)');
  assert.equal(page.get('headroom'), true, 'the host memory replaces the hint');
});

// ---- Fit width ---------------------------------------------------------------------------

test('fit width: stage width times pixel ratio, larger side when turned, capped by the full width, at least 320', () => {
  const cases = [
    // [stage w, stage h, dpr, rotation, fullW, expected]
    [0, 0, 1, 0, undefined, 1280], // hidden stage
    [0, 0, 2, 0, undefined, 2560],
    [0, 0, 1, 0, 300, 320], // a small photo still decodes at 320
    [1000, 800, 2, 0, 6000, 2000],
    [1000, 800, 2, 90, 6000, 2000], // turned: the larger side
    [800, 1000, 2, 270, 6000, 2000],
    [800, 1000, 2, 180, 6000, 1600],
    [1000, 800, 1.5, 0, 1200, 1200],
    [999, 800, 1.25, 0, undefined, 1249], // rounded up
  ];
  for (const [w, h, dpr, rot, fullW, expected] of cases) {
    const page = openViewerPage({ stage: { w, h }, devicePixelRatio: dpr });
    page.run(`setRotation({ key: 'p' }, ${rot})`);
    assert.equal(page.run(`fitTargetW({ key: 'p', fullW: ${fullW} })`), expected, JSON.stringify({ w, h, dpr, rot, fullW }));
  }
});

test('fit width with the proportions known: the size the photo is drawn at, whichever side of the stage limits it', () => {
  const cases = [
    // [stage w, stage h, dpr, rotation, fullW, fullH, expected]
    [1360, 900, 1, 0, 6000, 4000, 1350], // the height limits a 3:2 photo: drawn 1350 × 900, unscaled
    [1360, 900, 1, 0, 4000, 6000, 600], // an upright photo
    [1360, 1100, 1, 0, 6000, 4000, 1360], // the width limits
    [1360, 900, 2, 0, 6000, 4000, 2700],
    [1360, 900, 1, 90, 6000, 4000, 900], // turned: its width runs down the stage's height
    [1360, 1200, 1, 270, 4000, 6000, 906], // turned upright photo: 1359 wide on screen, 906 down
    [1360, 900, 1, 0, 1200, 800, 1200], // never more than the photo
    [1360, 300, 1, 0, 4000, 6000, 320], // at least 320
    [0, 0, 1, 0, 6000, 4000, 1280], // hidden stage: no proportions to fit
  ];
  for (const [w, h, dpr, rot, fullW, fullH, expected] of cases) {
    const page = openViewerPage({ stage: { w, h }, devicePixelRatio: dpr });
    page.run(`setRotation({ key: 'p' }, ${rot})`);
    const got = page.run(`fitTargetW({ key: 'p', fullW: ${fullW}, fullH: ${fullH} })`);
    assert.equal(got, expected, JSON.stringify({ w, h, dpr, rot, fullW, fullH }));
  }
});

// ---- Fit-size decoding ------------------------------------------------------------------

test('decodeSized reuses a copy of 98 % and a wide enough decode in flight', async () => {
  const page = openViewerPage({ autoDecode: false });
  page.run(`globalThis.item = { key: 'a', jpg: new File([new Uint8Array(10)], 'a.jpg'), raws: [] }`);
  page.run("sizedCache.set('a', { url: 'blob:c', w: 1960, h: 1300, t: 0 })");
  assert.equal(await page.run('decodeSized(item, 2000)'), 'blob:c');
  assert.ok(page.get('sizedCache').get('a').t > 0, 'the reused copy is stamped');
  page.run("sizedCache.get('a').w = 1950");
  const first = page.run('decodeSized(item, 2000)');
  assert.notEqual(page.get('sizedPending').get('a'), undefined, '1,950 px does not serve 2,000 px');
  page.run("sizedCache.delete('a')");
  assert.equal(page.run('decodeSized(item, 1900)'), first, 'a 2,000 px decode in flight serves 1,900 px');
  page.run('decodeSized(item, 2100)');
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((d) => d.opts.resizeWidth), [2000, 2100]);
  assert.equal(page.decoder.pending()[0].opts.resizeQuality, 'high');
  assert.equal(page.decoder.pending()[0].opts.imageOrientation, 'from-image');
});

test('a decode result replaces a narrower copy, whose URL is revoked 1.5 s later; a narrower result is revoked at once', async () => {
  const page = openViewerPage({ autoDecode: false });
  page.run(`globalThis.item = { key: 'a', jpg: new File([new Uint8Array(10)], 'a.jpg'), raws: [] }`);
  const narrow = page.run('decodeSized(item, 1000)');
  await drain(page);
  page.decoder.finish(0);
  const narrowUrl = await narrow;
  page.run(`decodedCache.set('a', document.createElement('img'))`);
  const wide = page.run('decodeSized(item, 2000)');
  await drain(page);
  page.decoder.finish(0);
  const wideUrl = await wide;
  assert.notEqual(wideUrl, narrowUrl);
  assert.equal(page.get('sizedCache').get('a').url, wideUrl);
  assert.equal(page.get('decodedCache').has('a'), false, 'the warmed image of the old URL is dropped');
  assert.ok(page.urls.live.has(narrowUrl), 'the replaced copy may still be on screen');
  await drain(page, 1500);
  assert.equal(page.urls.live.has(narrowUrl), false);

  // a result no wider than what the cache got meanwhile
  const late = page.run('decodeSized(item, 2100)');
  await drain(page);
  page.run("sizedCache.get('a').w = 3000");
  page.decoder.finish(0);
  assert.equal(await late, wideUrl);
  assert.deepEqual([...page.urls.live], [wideUrl]);
});

test('without a decoder, without a source or on a failed decode the result is null', async () => {
  const none = openViewerPage({ decoder: false });
  assert.equal(await none.run(`decodeSized({ key: 'a', jpg: new File([], 'a.jpg'), raws: [] }, 800)`), null);
  const page = openViewerPage({ autoDecode: false });
  assert.equal(await page.run(`decodeSized({ key: 'r', jpg: null, raws: [{}] }, 800)`), null);
  const failing = page.run(`decodeSized({ key: 'a', jpg: new File([], 'a.jpg'), raws: [] }, 800)`);
  await drain(page);
  page.decoder.fail(0);
  assert.equal(await failing, null);
  assert.equal(page.get('sizedPending').size, 0);
});

// ---- Resolution steps ----------------------------------------------------------------------

test('resolution steps while zoomed', async () => {
  const cases = [
    // [natural width, need, fullW, expected: null = nothing, 'full', or a decode width]
    [2000, 2060, 6000, null],
    [2000, 2100, 6000, 2835],
    [2000, 2100, 2500, 2500], // capped at the full width
    [2000, 2813, 2900, 'full'],
    [2000, 2812, 2900, 2900],
    [2000, 3000, undefined, 'full'], // own width unknown: never a decode beyond it
  ];
  for (const [natural, need, fullW, expected] of cases) {
    const page = openViewerPage({ autoDecode: false });
    await page.openPhotos(photoFiles(['a.jpg']));
    page.decoder.finishAll();
    await drain(page);
    const before = page.decoder.calls.length;
    page.run(`current().fullW = ${fullW}; mainImg.naturalWidth = ${natural}; mainImg.offsetWidth = ${need}; zoomS = 1`);
    page.run('ensureResolution()');
    await drain(page);
    const asked = page.decoder.calls.slice(before).map((d) => d.opts.resizeWidth);
    const full = page.get('urlCache').get('a');
    const label = JSON.stringify({ natural, need, fullW });
    if (expected === null) {
      assert.deepEqual(asked, [], label);
      assert.equal(full, undefined, label);
    } else if (expected === 'full') {
      assert.deepEqual(asked, [], label);
      assert.equal(page.el('mainImg').src, full, label);
    } else {
      assert.deepEqual(asked, [expected], label);
      page.decoder.finishAll();
      await drain(page);
      assert.equal(page.el('mainImg').src, page.get('sizedCache').get('a').url, label);
    }
  }
});

test('a photo change cancels the pending resolution check', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg']));
  page.run('requestResCheck()');
  assert.notEqual(page.get('resTimer'), null);
  page.run('go(1)');
  page.settle();
  assert.equal(page.get('resTimer'), null);
});

// ---- Trimming ----------------------------------------------------------------------------------

test('trimCaches keeps the current photo and respects every cap', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(Array.from({ length: 20 }, (_, i) => `p${String(i).padStart(2, '0')}.jpg`)));
  page.run(`sizedCap = 3; fullCap = 1; sizedCache.clear(); decodedCache.clear(); urlCache.clear(); fullReady.clear();
    for (let i = 0; i < 6; i++) {
      const key = 'p0' + i;
      sizedCache.set(key, { url: URL.createObjectURL({}), w: 900, h: 600, t: i + 1 });
      decodedCache.set(key, document.createElement('img'));
      urlCache.set(key, URL.createObjectURL({}));
      fullReady.set(key, { img: document.createElement('img'), t: i + 1 });
    }
    curIdx = 0;`); // p00 is current and the oldest
  const liveBefore = page.urls.live.size;
  page.run('trimCaches()');
  const keys = (name) => [...page.get(name).keys()];
  assert.deepEqual(keys('sizedCache'), ['p00', 'p04', 'p05'], 'the current photo stays, the next oldest go');
  assert.deepEqual(keys('decodedCache'), ['p00', 'p04', 'p05']);
  assert.deepEqual(keys('urlCache'), ['p00'], 'full-size URLs only for the photo on screen');
  assert.deepEqual(keys('fullReady'), ['p00']);
  assert.equal(page.urls.live.size, liveBefore - 3 - 5, 'evicted URLs are revoked');

  // the pre-decoded images: at most min(fit, 64), the current one may exceed it by one
  page.run(`sizedCap = 100; sizedCache.clear(); decodedCache.clear();
    for (let i = 0; i < 70; i++) { const key = 'k' + i; sizedCache.set(key, { url: 'u' + i, w: 1, h: 1, t: i + 1 }); decodedCache.set(key, document.createElement('img')); }
    sizedCache.set('p00', { url: 'cur', w: 1, h: 1, t: 0 }); decodedCache.set('p00', document.createElement('img'));`);
  page.run('trimCaches()');
  assert.equal(page.get('decodedCache').size, 65);
  assert.equal(page.get('decodedCache').has('p00'), true);
  assert.equal(page.get('decodedCache').has('k5'), false, 'the six oldest after the current one go');
  assert.equal(page.get('decodedCache').has('k6'), true);
});

test('an image dropped from the warm or the full-resolution cache lets go of its picture at once', async () => {
  const drops = [
    ['a trim past the caps', (page) => page.run('sizedCap = 1; fullCap = 1; trimCaches()')],
    ['a removed photo', (page) => page.run(`announce('removed', new Set(['p01']))`)],
    ['a new source', (page) => page.run('resetCaches()')],
  ];
  for (const [why, drop] of drops) {
    const page = openViewerPage();
    await page.openPhotos(photoFiles(['p00.jpg', 'p01.jpg']));
    page.run(`sizedCap = 2; fullCap = 2; sizedCache.clear(); decodedCache.clear(); fullReady.clear();
      sizedCache.set('p00', { url: 'cur', w: 1, h: 1, t: 2 }); sizedCache.set('p01', { url: 'old', w: 1, h: 1, t: 1 });
      warmDecoded('p00', 'cur'); warmDecoded('p01', 'old');
      keepFullDecode('p01', 'full-old'); keepFullDecode('p00', 'full-cur');`);
    const warm = page.run(`decodedCache.get('p01')`);
    const full = page.run(`fullReady.get('p01').img`);
    const kept = page.run(`decodedCache.get('p00')`);
    assert.equal(warm.src, 'old');
    drop(page);
    await drain(page);
    assert.equal(page.get('decodedCache').has('p01'), false, why);
    assert.equal(warm.src, '', `${why}: the warmed image's source is cleared`);
    assert.equal(full.src, '', `${why}: the full-resolution image's source is cleared`);
    if (why !== 'a new source') assert.equal(kept.src, 'cur', `${why}: the current photo's picture stays`);
  }
});

test('only the photos within the preload reach stay warmed; those paged past keep their copies', async () => {
  const page = openViewerPage({ navigator: { deviceMemory: 2 } }); // mid: 4 ahead, 2 behind, 24 kept
  await page.openPhotos(photoFiles(Array.from({ length: 40 }, (_, i) => `p${String(i).padStart(2, '0')}.jpg`)));
  const views = page.module('library/view-list');
  views.goTo(10);
  await drain(page, 200);
  const warmedNear10 = page.run(`decodedCache.get('p12')`);
  assert.ok(warmedNear10 && warmedNear10.src, 'a neighbour of photo 10 is warmed');
  views.goTo(30);
  await drain(page, 200);
  const warm = [...page.get('decodedCache').keys()].sort();
  assert.deepEqual(warm, ['p28', 'p29', 'p31', 'p32', 'p33', 'p34'], 'the neighbours within reach of photo 30');
  assert.equal(warmedNear10.src, '', 'the picture warmed for photo 10 is let go');
  assert.equal(page.get('sizedCache').has('p12'), true, 'its sized copy stays within the cap');
});

// ---- Preloading -----------------------------------------------------------------------------------

test('preload order for every tier and direction', () => {
  const page = openViewerPage();
  const order = (tier, dir) => page.run(`preloadOffsets(CACHE_PROFILES.${tier}, ${dir})`);
  assert.deepEqual([...order('std', 1)], [1, -1, 2, -2, 3, 4, 5, 6]);
  assert.deepEqual([...order('std', -1)], [-1, 1, -2, 2, 3, 4, 5, 6]);
  assert.deepEqual([...order('std', 0)], [1, -1, 2, -2, 3, 4, 5, 6]);
  assert.deepEqual([...order('low', -1)], [-1, 1, -2, 2, 3]);
  assert.deepEqual([...order('mid', 1)], [1, -1, 2, -2, 3, 4]);
  assert.deepEqual([...order('high', -1)], [-1, 1, -2, 2, -3, 3, 4, 5, 6, 7, 8, 9, 10]);
  assert.deepEqual([...order('max', 1)], [1, -1, 2, -2, 3, -3, 4, -4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
});

test('preloading starts 50 ms after the change, 2 photos at once, never past the ends of the list', async () => {
  const page = openViewerPage({ autoDecode: false, navigator: { deviceMemory: 2 } }); // mid: 4 ahead, 2 behind
  const names = Array.from({ length: 10 }, (_, i) => `p${i}.jpg`);
  await page.openPhotos(photoFiles(names));
  for (let round = 0; round < 8; round += 1) { // the first photo's own decode and its preloads
    page.decoder.finishAll();
    await drain(page, 100);
  }
  page.module('library/view-list').goTo(8);
  await drain(page);
  const own = page.decoder.pending().map((d) => d.name);
  assert.deepEqual(own, ['p8.jpg'], 'the shown photo goes first');
  page.fakes.clock.advance(49);
  await drain(page);
  assert.equal(page.decoder.pending().length, 1);
  page.fakes.clock.advance(1);
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((d) => d.name), ['p8.jpg', 'p9.jpg', 'p7.jpg']);
  page.decoder.finish(1);
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((d) => d.name), ['p8.jpg', 'p7.jpg', 'p6.jpg'],
    'nothing ahead of the last but one photo beyond the end: p9, then behind');
  page.decoder.finishAll();
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((d) => d.name), []);
  assert.ok(page.get('decodedCache').has('p9') && page.get('decodedCache').has('p6'), 'preloaded copies are warmed');
});

test('a newer photo change drops the rest of the older preload queue', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(Array.from({ length: 12 }, (_, i) => `p${String(i).padStart(2, '0')}.jpg`)));
  await drain(page, 60);
  assert.deepEqual(page.decoder.pending().map((d) => d.name), ['p00.jpg', 'p01.jpg', 'p02.jpg']);
  page.module('library/view-list').go(5);
  page.decoder.finish(1); // an old preload ends after the change
  await drain(page);
  const names = page.decoder.pending().map((d) => d.name);
  assert.equal(names.includes('p03.jpg'), false, 'the old queue does not go on');
  assert.equal(page.get('decodedCache').has('p01'), false, 'an old result is stored but not warmed');
  assert.equal(page.module('pipeline/caches').sizedCache.has('p01'), true);
});

// ---- Object URLs over a folder's life -----------------------------------------------------------

test('paging through 200 photos leaves at most the profile number of live URLs; a folder load revokes them all', async () => {
  const page = openViewerPage({ navigator: { deviceMemory: 8, hardwareConcurrency: 8 } }); // high: 100 kept
  page.run('applyCacheProfile()');
  await page.openPhotos(photoFiles(Array.from({ length: 200 }, (_, i) => `p${String(i).padStart(3, '0')}.jpg`)));
  for (let i = 0; i < 199; i += 1) {
    page.run('go(1)');
    await drain(page, 60);
  }
  await drain(page, 3000);
  const { fit, full } = page.run('cacheProfile()');
  assert.ok(page.get('sizedCache').size <= fit);
  assert.ok(page.get('fullReady').size <= full);
  assert.ok(page.urls.live.size <= fit + 1, `live URLs ${page.urls.live.size}`);
  assert.ok(page.urls.made > fit, 'the walk made more URLs than are kept');

  page.run(`loadEntries([], 'x')`);
  assert.equal(page.urls.live.size, 0);
  for (const name of ['urlCache', 'sizedCache', 'decodedCache', 'fullReady', 'sizedPending']) {
    assert.equal(page.get(name).size, 0, name);
  }
  assert.equal(page.get('navDir'), 0);
});

test('a decode that ends after another folder was opened stores nothing and is revoked', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(['a.jpg']));
  await page.openPhotos(photoFiles(['a.jpg']), 'second');
  page.decoder.finish(0); // the first folder's decode of a.jpg
  await drain(page);
  assert.equal(page.get('sizedCache').size, 0);
  assert.equal(page.urls.live.size, 0);
  page.decoder.finishAll();
  await drain(page);
  assert.equal(page.el('mainImg').src, page.get('sizedCache').get('a').url);
});

test('a host copy narrower than asked is the whole photo: its size caps the fit width, so it is not made again', async () => {
  const renders = [];
  const image = {
    render: async () => { throw new Error('only bytes here'); },
    renderBytes: async (bytes, options) => {
      renders.push(options.width);
      return { jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: 800, height: 533 };
    },
  };
  const host = { core: { invoke: async () => null }, image };
  const page = openViewerPage({}, { __HOST__: host });
  await page.openPhotos(photoFiles(['small.jpg']));
  const item = page.run('items[0]');
  assert.deepEqual([item.fullW, item.fullH], [800, 533]);
  assert.equal(page.run('fitTargetW(items[0])'), 800);
  const before = renders.length;
  await page.run('decodeSized(items[0], fitTargetW(items[0]))');
  page.module('viewer/display').showCurrent(false);
  await drain(page);
  assert.equal(renders.length, before, 'the cached copy serves every later show');
});

// A host image service whose renders answer with `failures` refusals first.
function refusingHost(failures) {
  const renders = [];
  const image = {
    render: async () => { throw new Error('only bytes here'); },
    renderBytes: async (bytes, options) => {
      renders.push(options.width);
      const code = failures[renders.length - 1];
      if (code) throw Object.assign(new Error(code), { code });
      return { jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: options.width, height: 600 };
    },
  };
  return { host: { core: { invoke: async () => null }, image }, renders };
}

test('a busy host is asked again after a pause; a photo it never gets to stays off screen, never loaded whole', async () => {
  const cases = [
    { name: 'busy, then free', failures: ['busy', 'busy'], renders: 3, shows: 'sized' },
    { name: 'busy throughout', failures: Array(4).fill('busy'), renders: 4, shows: 'nothing' },
    { name: 'cannot decode', failures: ['cannot_decode'], renders: 1, shows: 'file' },
  ];
  for (const c of cases) {
    const { host, renders } = refusingHost(c.failures);
    // Two processors: no idle full-resolution decode, which reads the file by design.
    const page = openViewerPage({ navigator: { hardwareConcurrency: 2 } }, { __HOST__: host });
    await page.openPhotos(photoFiles(['a.jpg']));
    await drain(page, 2000);
    assert.equal(renders.length, c.renders, c.name);
    const img = page.el('mainImg');
    const sized = page.get('sizedCache').get('a');
    const whole = page.get('urlCache').get('a');
    if (c.shows === 'sized') assert.equal(img.src, sized && sized.url, c.name);
    if (c.shows === 'file') assert.equal(img.src, whole, c.name);
    if (c.shows === 'nothing') {
      assert.ok(!img.src, `${c.name}: ${img.src}`);
      assert.equal(whole, undefined, `${c.name}: the whole file was not read into the page`);
      page.module('viewer/display').showCurrent(false);
      await drain(page, 10);
      assert.equal(renders.length, c.renders + 1, `${c.name}: the next show asks again`);
    }
  }
});

// ---- Idle full-resolution decode ---------------------------------------------------------------

test('a photo is decoded whole only once it has stayed on screen, though the browser idles between presses', async () => {
  const idle = [];
  const page = openViewerPage({ navigator: { deviceMemory: 8, hardwareConcurrency: 8 } }, {
    requestIdleCallback: (fn) => idle.push(fn),
    cancelIdleCallback: (id) => { idle[id - 1] = null; },
  });
  const idleSlot = async () => {
    for (const [i, fn] of idle.entries()) if (fn) { idle[i] = null; fn(); }
    await drain(page);
  };
  page.run('applyCacheProfile()');
  await page.openPhotos(photoFiles(Array.from({ length: 12 }, (_, i) => `p${String(i).padStart(2, '0')}.jpg`)));
  for (let i = 0; i < 10; i += 1) {
    page.run('go(1)');
    await drain(page, 100);
    await idleSlot();
  }
  assert.deepEqual([...page.get('fullReady').keys()], [], 'no photo paged past is decoded whole');
  await drain(page, 700);
  await idleSlot();
  assert.deepEqual([...page.get('fullReady').keys()], ['p10'], 'the photo stayed on is');
});
