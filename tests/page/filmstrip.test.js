'use strict';
// The filmstrip: signature and placeholders, batch builds, tiles with their
// RAW tags and burst chips, the wheel, and thumbnails: made only near view, a
// few at once, from the right source, and asked again while the host is busy.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, drain } = require('./viewer-page');

const T0 = Date.UTC(2024, 4, 1, 9, 0, 0);
const names = (n) => Array.from({ length: n }, (_, i) => `p${String(i).padStart(3, '0')}.jpg`);
const jpeg = (name) => new File([new Uint8Array(16)], name, { type: 'image/jpeg' });
const textOf = (el) => el.textContent + el.children.map(textOf).join('');

/** A page holding records of the named files (not opened: no scan runs), the strip built. */
async function stripPage(fileNames, { options = {}, extra = {}, setup = '' } = {}) {
  const page = openViewerPage({ autoDecode: false, ...options }, extra);
  page.context.__entries = fileNames.map((name) => ({ file: jpeg(name), handle: null, relPath: name }));
  page.run(`setItems(buildItems(__entries)); ${setup}; applyFilter();`);
  await drain(page, 200);
  return page;
}

const strip = (page) => page.el('filmstrip');
const tiles = (page) => strip(page).children.filter((el) => el.dataset.key);
const placeholders = (page) => strip(page).children.filter((el) => el.classList.contains('placeholder-thumb'));
const imgOf = (tile) => tile.children.find((c) => c.tagName === 'IMG');
const part = (tile, cls) => tile.children.find((c) => c.classList.contains(cls));
const isThumbCall = (call) => call.opts.resizeWidth === 192;
const thumbCalls = (page) => page.decoder.calls.filter(isThumbCall);
const pendingThumbs = (page) => page.decoder.pending().filter(isThumbCall).length;
/** Settles the oldest pending thumbnail decode with 'finish' or 'fail'. */
const settleThumb = (page, outcome) => page.decoder[outcome](page.decoder.pending().findIndex(isThumbCall));
async function finishThumbs(page) {
  while (pendingThumbs(page)) {
    settleThumb(page, 'finish');
    await drain(page);
  }
}

test('placeholders stand for the photos a staged load has still to read, in the unfiltered view only', async () => {
  const page = await stripPage(names(120), { setup: 'startByteLoad(500); resumeByteLoad(500)' });
  assert.equal(tiles(page).length, 120);
  assert.equal(placeholders(page).length, 380);
  assert.equal(textOf(placeholders(page)[0]), '読み込み中');
  assert.equal(page.get('filmSig'), `${page.run("viewList.map((it) => it.key).join('|')")}##ph380`);

  const views = [
    ['the favourites view', "picked.set('p001', true); setViewMode('fav')", "setViewMode('all')"],
    ['a burst-group filter', 'setGroupFilter(0); applyFilter()', 'setGroupFilter(null); applyFilter()'],
    ['a place filter', 'setPlaceFilter(0); applyFilter()', 'setPlaceFilter(null); applyFilter()'],
    ['another composition', "$('filterSel').value = 'jpg'; applyFilter()", "$('filterSel').value = 'all'; applyFilter()"],
  ];
  page.run(`itemByKey('p000').ts = ${T0}; itemByKey('p001').ts = ${T0 + 500}; computeBursts()`);
  for (const [name, enter, leave] of views) {
    page.run(enter);
    await drain(page, 100);
    assert.equal(page.run('filmPlaceholderCount()'), 0, name);
    assert.equal(placeholders(page).length, 0, name);
    page.run(leave);
    await drain(page, 100);
    assert.equal(placeholders(page).length, 380, `${name}, left`);
  }
  page.run('endByteLoad(); renderFilmstrip()');
  await drain(page, 100);
  assert.equal(placeholders(page).length, 0, 'the load has ended');
});

test('an unchanged composition moves only the marks; a change of the group filter alone rebuilds', async () => {
  const page = await stripPage(names(6), { setup: `for (const [i, it] of items.entries()) it.ts = ${T0} + i * 500; computeBursts()` });
  const before = tiles(page);
  const gen = page.get('filmRenderGen');
  page.run("picked.set('p002', true); delCand.set('p003', true); setCurIdx(4); renderFilmstrip()");
  assert.equal(page.get('filmRenderGen'), gen);
  assert.ok(tiles(page).every((t, i) => t === before[i]), 'the same tiles');
  const marked = (cls) => tiles(page).filter((t) => t.classList.contains(cls)).map((t) => t.dataset.key);
  assert.deepEqual([marked('picked'), marked('delcand'), marked('current')], [['p002'], ['p003'], ['p004']]);

  // the burst covers every photo: the filter keeps the keys and changes only the signature
  page.run('setGroupFilter(0); renderFilmstrip()');
  assert.equal(page.get('filmRenderGen'), gen + 1);
  assert.notEqual(tiles(page)[0], before[0]);
});

test('a build started while another is under way leaves only its own tiles', async () => {
  const page = await stripPage(names(200));
  page.run('forgetFilmSig(); renderFilmstrip()');
  assert.equal(tiles(page).length, 80, 'the first batch at once');
  page.run("$('filterSel').value = 'jpg'; forgetFilmSig(); renderFilmstrip()");
  await drain(page, 200);
  assert.equal(tiles(page).length, 200);
  assert.equal(new Set(tiles(page).map((t) => t.dataset.key)).size, 200, 'no tile twice');

  page.run("$('filterSel').value = 'raw'; applyFilter()");
  await drain(page, 200);
  assert.deepEqual(strip(page).children.map((el) => [el.className, el.textContent]),
    [['film-empty', '条件に合う写真がありません']]);
});

test('burst chips follow capture order in any sort order; RAW tags tell the compositions apart', async () => {
  // capture order d, b, e, a, c; the view sorts by name, backwards
  const times = { a: 1500, b: 500, c: 2000, d: 0, e: 1000 };
  const files = ['a.jpg', 'b.jpg', 'b.cr3', 'c.nef', 'd.jpg', 'e.jpg', 'x.jpg'];
  const page = await stripPage(files, {
    setup: `setSortOrder('name', 'desc'); sortItems();
      for (const [k, t] of Object.entries(${JSON.stringify(times)})) itemByKey(k).ts = ${T0} + t; computeBursts()`,
  });
  const byKey = Object.fromEntries(tiles(page).map((t) => [t.dataset.key, t]));
  assert.deepEqual(tiles(page).map((t) => t.dataset.key), ['x', 'e', 'd', 'c', 'b', 'a']);
  const chips = Object.fromEntries(Object.keys(times).map((k) => [k, part(byKey[k], 'gnum')]));
  assert.deepEqual(Object.fromEntries(Object.entries(chips).map(([k, c]) => [k, c.textContent])),
    { d: '連写×5', b: '2/5', e: '3/5', a: '4/5', c: '5/5' });
  assert.equal(chips.d.className, 'gnum exp');
  assert.equal(chips.b.className, 'gnum');
  assert.deepEqual(Object.keys(times).filter((k) => byKey[k].classList.contains('gfirst')), ['d']);
  assert.ok(Object.keys(times).every((k) => byKey[k].classList.contains('ingroup')));
  assert.equal(part(byKey.x, 'gnum'), undefined);
  assert.ok(!byKey.x.classList.contains('ingroup'));

  const rawTag = (k) => { const tag = part(byKey[k], 'rawtag'); return tag ? tag.textContent : null; };
  assert.deepEqual([rawTag('b'), rawTag('c'), rawTag('a')], ['+RAW', 'RAW', null]);
  // children in order; the name is never translated
  assert.deepEqual(byKey.b.children.map((c) => c.className || c.tagName),
    ['rawtag', 'gnum', 'dot', 'deltag', 'IMG', 'tname']);
  assert.equal(part(byKey.b, 'tname').textContent, 'b');
  assert.equal(part(byKey.b, 'tname').getAttribute('data-no-i18n'), '');
  assert.equal(byKey.b.getAttribute('aria-label'), page.run("itemByKey('b').displayName"));

  byKey.c.listeners.click[0]();
  assert.equal(page.run('current().key'), 'c');
  assert.equal(page.get('navDir'), 1, 'a later photo');
});

test('the wheel over the strip scrolls it sideways by the larger delta', async () => {
  const page = await stripPage(names(3));
  const el = strip(page);
  el.clientWidth = 900;
  const cases = [
    // [deltaX, deltaY, deltaMode, scrolled by, the page's own scroll suppressed]
    [0, 3, 1, 48, true], // three lines
    [120, 10, 0, 120, true], // shift-wheel: the horizontal delta is larger
    [10, -50, 0, -50, true],
    [0, 1, 2, 900, true], // a page: the strip's visible width
    [0, 0, 0, 0, false],
  ];
  for (const [deltaX, deltaY, deltaMode, by, suppressed] of cases) {
    el.scrollLeft = 1000;
    let prevented = false;
    for (const fn of el.listeners.wheel) fn({ deltaX, deltaY, deltaMode, preventDefault: () => { prevented = true; } });
    assert.deepEqual([el.scrollLeft - 1000, prevented], [by, suppressed], JSON.stringify([deltaX, deltaY, deltaMode]));
  }
  for (const off of [() => { el.hidden = true; }, () => { el.hidden = false; el.classList.add('film-off'); }]) {
    off();
    el.scrollLeft = 0;
    for (const fn of el.listeners.wheel) fn({ deltaX: 0, deltaY: 3, deltaMode: 1, preventDefault() {} });
    assert.equal(el.scrollLeft, 0);
  }
});

test('thumbnails are made only for tiles that come into view, a few at once, and once per photo', async () => {
  const page = await stripPage(names(12));
  assert.equal(thumbCalls(page).length, 0, 'a strip that takes no space asks for nothing');

  // tile i stands at 14 + 204 i: a strip 1,200 px wide reaches tile 7 (at 1,442) with its 300 px
  page.film.show(1200);
  await drain(page);
  assert.deepEqual(thumbCalls(page).map((c) => c.name), ['p000.jpg', 'p001.jpg', 'p002.jpg']);
  page.film.scrollTo(0);
  await drain(page);
  assert.equal(pendingThumbs(page), 3, 'three renders at once; a tile looked at again asks for nothing more');
  assert.deepEqual({ ...thumbCalls(page)[0].opts }, { resizeWidth: 192, resizeQuality: 'medium', imageOrientation: 'from-image' });
  settleThumb(page, 'finish');
  await drain(page);
  assert.equal(pendingThumbs(page), 3, 'a freed slot takes the next tile');
  await finishThumbs(page);
  assert.equal(thumbCalls(page).length, 8);
  const shown = tiles(page).slice(0, 8).map((t) => imgOf(t).src);
  assert.ok(shown.every((src) => page.urls.live.has(src)), 'each shows its thumbnail');
  assert.equal(page.get('thumbCache').size, 8);

  // a rebuilt strip asks the cache
  page.run('forgetFilmSig(); renderFilmstrip()');
  page.film.show(3000);
  await drain(page);
  assert.deepEqual(tiles(page).slice(0, 8).map((t) => imgOf(t).src), shown);
  assert.equal(thumbCalls(page).length, 8 + 3, 'only the four new ones are made, three at once');

  // a new source revokes every thumbnail; a removed photo's alone
  page.run("forgetThumb('p000')");
  assert.ok(!page.urls.live.has(shown[0]));
  assert.ok(page.urls.live.has(shown[1]));
  await page.openPhotos([jpeg('other.jpg')]);
  assert.ok(shown.every((src) => !page.urls.live.has(src)));
  assert.equal(page.get('thumbCache').size, 0);
  assert.equal(page.get('filmSig').startsWith('other#'), true);
});

test('the tiles drawn whole and given thumbnails are those within 300 px of view, after a scroll, a resize and a list change', async () => {
  const page = await stripPage(names(60), { options: { autoDecode: true } });
  // every third tile holds a portrait thumbnail and is narrower
  page.film.widthOf = (tile) => (Number(tile.dataset.idx) % 3 === 2 ? 89 : 196);
  const near = () => tiles(page).filter((t) => {
    const box = t.getBoundingClientRect();
    return box.right >= -300 && box.left <= strip(page).clientWidth + 300;
  }).map((t) => t.dataset.key);
  const whole = () => tiles(page).filter((t) => !t.classList.contains('far')).map((t) => t.dataset.key);
  const asked = () => thumbCalls(page).map((c) => c.name.replace('.jpg', ''));
  const shown = () => tiles(page).filter((t) => imgOf(t).src).map((t) => t.dataset.key);

  page.film.show(600);
  await drain(page);
  assert.deepEqual(near(), names(5).map((n) => n.replace('.jpg', '')), 'tiles 0 to 4 start before 900 px');
  assert.deepEqual([whole(), asked(), shown()], [near(), near(), near()], 'at the start');

  page.film.scrollTo(3000);
  await drain(page);
  const scrolled = near();
  assert.ok(scrolled.length > 3 && !scrolled.includes('p004'), scrolled.join());
  assert.deepEqual(whole(), scrolled, 'after a scroll only the tiles near view are drawn whole');
  assert.deepEqual(asked(), [...names(5).map((n) => n.replace('.jpg', '')), ...scrolled], 'in strip order');

  page.film.show(1400);
  await drain(page);
  assert.deepEqual(whole(), near(), 'after a resize');
  assert.deepEqual(asked().slice(-(near().length - scrolled.length)), near().slice(scrolled.length));

  const before = new Set(asked());
  page.run("setSortOrder('name', 'desc'); sortItems(); applyFilter()");
  await drain(page);
  assert.equal(tiles(page)[0].dataset.key, 'p059', 'the strip was built again');
  assert.deepEqual(whole(), near(), 'after a list change');
  assert.deepEqual(shown(), near(), 'every tile near view shows its thumbnail');
  assert.deepEqual(asked().slice(before.size), near().filter((key) => !before.has(key)), 'the cache answers the others');
});

test('batches a build appends beyond view take no space until its last batch', async () => {
  const frames = [];
  const page = openViewerPage({ autoDecode: false }, { requestAnimationFrame: (fn) => frames.push(fn) });
  const frame = () => { for (const fn of frames.splice(0)) fn(); };
  page.context.__entries = names(200).map((name) => ({ file: jpeg(name), handle: null, relPath: name }));
  page.film.show(1000);
  page.run('setItems(buildItems(__entries)); applyFilter(); renderFilmstrip()');
  const held = () => tiles(page).filter((t) => t.classList.contains('held')).map((t) => Number(t.dataset.idx));
  const whole = () => tiles(page).filter((t) => !t.classList.contains('far')).map((t) => Number(t.dataset.idx));
  assert.deepEqual([tiles(page).length, held(), whole()], [80, [], [0, 1, 2, 3, 4, 5, 6]]);
  frame();
  assert.deepEqual([tiles(page).length, held()], [160, Array.from({ length: 80 }, (_, i) => 80 + i)]);
  frame();
  assert.deepEqual([tiles(page).length, held()], [200, []], 'the last batch lets every tile take its place');
  assert.deepEqual(whole(), [0, 1, 2, 3, 4, 5, 6]);
  page.film.scrollTo(204 * 150);
  assert.deepEqual(whole(), [148, 149, 150, 151, 152, 153, 154, 155, 156]);
});

test('the host makes about one thumbnail at once per processor, the page its own three at once', async () => {
  for (const [processors, withHost, atOnce] of [[undefined, true, 3], [4, true, 3], [8, true, 7], [16, true, 15],
    [16, false, 3]]) {
    const held = [];
    const image = {
      render: async () => { throw new Error('only bytes here'); },
      renderBytes: (bytes, options) => new Promise((resolve) => {
        const answer = () => resolve({ jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: options.width, height: 128 });
        if (options.width === 192) held.push(answer); // thumbnails wait; the shown photo and its preloads do not
        else answer();
      }),
    };
    const extra = withHost ? { __HOST__: { core: { invoke: async () => null }, image } } : {};
    const page = await stripPage(names(20), { options: { navigator: { hardwareConcurrency: processors } }, extra });
    page.film.show(5000);
    await drain(page);
    const label = `${processors} processors, ${withHost ? 'the host' : 'the page'}`;
    if (withHost) {
      assert.equal(held.length, atOnce, label);
      while (held.length) {
        held.shift()();
        await drain(page);
      }
      assert.equal(tiles(page).filter((t) => imgOf(t).src).length, 20, `${label}: every tile gets its thumbnail`);
    } else {
      assert.equal(pendingThumbs(page), atOnce, label);
      await finishThumbs(page);
      assert.equal(thumbCalls(page).length, 20, `${label}: every tile gets its thumbnail`);
    }
  }
});

test('a tile whose index now holds another photo asks for nothing', async () => {
  const page = await stripPage(names(4));
  const old = tiles(page)[0];
  page.run("setSortOrder('name', 'desc'); sortItems(); applyFilter()");
  page.context.__old = old;
  page.run('loadThumb(__old)');
  await drain(page);
  assert.equal(thumbCalls(page).length, 0);
  page.context.__tile = tiles(page)[0];
  page.run('loadThumb(__tile)');
  await drain(page);
  assert.equal(thumbCalls(page).length, 1, 'the tile of the rebuilt strip asks');
});

test('a RAW-only tile is made from the small embedded JPEG, then the preview, then the preview itself', async () => {
  const cases = [
    ['the small JPEG decodes', ['finish'], 'thumb', 1],
    ['a damaged small JPEG gives way to the preview', ['fail', 'finish'], 'thumb', 2],
    ['a damaged preview too shows the preview', ['fail', 'fail'], 'preview', 2],
  ];
  for (const [name, outcomes, shows, decodes] of cases) {
    const page = await stripPage(['r.cr3'], {
      setup: "const r = itemByKey('r'); r.prevBlob = new Blob([new Uint8Array(2)]); r.prevThumbBlob = new Blob([new Uint8Array(1)])",
    });
    page.film.show(5000);
    for (const outcome of outcomes) {
      await drain(page);
      settleThumb(page, outcome);
    }
    await drain(page);
    const item = page.run("itemByKey('r')");
    const calls = thumbCalls(page);
    assert.equal(calls.length, decodes, name);
    assert.ok(calls.every((c) => c.opts.imageOrientation === 'none'), `${name}: a tag inside an embedded JPEG is ignored`);
    const src = imgOf(tiles(page)[0]).src;
    assert.ok(page.urls.live.has(src), name);
    assert.equal(page.get('thumbCache').get('r'), src, name);
    assert.equal(calls[0].blob, item.prevThumbBlob, name);
    if (decodes > 1) assert.equal(calls[1].blob, item.prevBlob, name);
    const shown = page.urls.blobs.get(src);
    if (shows === 'preview') assert.equal(shown, item.prevBlob, name);
    else assert.ok(shown !== item.prevBlob && shown !== item.prevThumbBlob, `${name}: a made thumbnail`);
  }
});

// A host whose thumbnail renders (192 px wide) answer with `failures` refusals first.
function thumbHost(failures) {
  const thumbs = [];
  const answer = (options) => ({ jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: options.width, height: 128 });
  const image = {
    render: async () => { throw new Error('only bytes here'); },
    renderBytes: async (bytes, options) => {
      if (options.width !== 192) return answer(options);
      thumbs.push(options);
      const code = failures[thumbs.length - 1];
      if (code) throw Object.assign(new Error(code), { code });
      return answer(options);
    },
  };
  return { host: { core: { invoke: async () => null }, image }, thumbs };
}

test('a busy host is asked again for a thumbnail; only a failed decode shows the whole photo', async () => {
  const cases = [
    // whenHostIsFree asks four times; the tile asks again after a pause
    { name: 'busy, then free', failures: Array(6).fill('busy'), thumbs: 7, shows: 'thumbnail' },
    { name: 'cannot decode', failures: ['cannot_decode'], thumbs: 1, shows: 'photo' },
  ];
  for (const c of cases) {
    const { host, thumbs } = thumbHost(c.failures);
    const page = await stripPage(['a.jpg'], { options: { navigator: { hardwareConcurrency: 2 } }, extra: { __HOST__: host } });
    page.film.show(5000);
    await drain(page, 1000);
    if (c.shows === 'thumbnail') assert.ok(!imgOf(tiles(page)[0]).src, `${c.name}: nothing while the host is busy`);
    await drain(page, 2000);
    assert.equal(thumbs.length, c.thumbs, c.name);
    assert.deepEqual({ ...thumbs[0] }, { width: 192, quality: 0.82, shown: false }, c.name);
    const shown = page.urls.blobs.get(imgOf(tiles(page)[0]).src);
    if (c.shows === 'thumbnail') assert.equal(shown.size, 4, `${c.name}: the host's JPEG`);
    else assert.equal(shown, page.run("itemByKey('a').jpg"), c.name);
  }
});
