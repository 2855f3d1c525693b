'use strict';
// What the render pass redraws: the load indicators and the burst and place
// lists once per frame however many scan chunks ran since the last, and the
// shown photo only when a rebuilt list changed it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

/** Counts the assignments to el[prop]; reads give the last value. */
function countWrites(el, prop) {
  let value = el[prop];
  const count = { n: 0 };
  Object.defineProperty(el, prop, { get: () => value, set: (v) => { count.n += 1; value = v; }, configurable: true });
  return count;
}

/** Counts the calls of el's method name. */
function countCalls(el, name) {
  const count = { n: 0 };
  const call = el[name].bind(el);
  el[name] = (...args) => {
    count.n += 1;
    return call(...args);
  };
  return count;
}

test('the load indicators and the burst and place lists are written once per frame, however many chunks ran', async () => {
  const frames = [];
  const page = openViewerPage({ autoDecode: false }, { requestAnimationFrame: (fn) => frames.push(fn) });
  const frame = () => frames.splice(0).forEach((fn) => fn());
  page.run('parseExif = async () => ({})');
  const writes = {
    loadIndicator: countWrites(page.el('loadIndicator'), 'textContent'),
    viewLoadIndicator: countWrites(page.el('viewLoadIndicator'), 'textContent'),
    burstBox: countCalls(page.el('burstBox'), 'replaceChildren'),
    placeBox: countCalls(page.el('placeBox'), 'replaceChildren'),
  };
  const counts = () => Object.fromEntries(Object.entries(writes).map(([id, c]) => [id, c.n]));
  const total = 60;
  await page.openPhotos(photoFiles(Array.from({ length: total }, (_, i) => `p${i}.jpg`)));
  let last = counts(); // the load's own reset of the lists
  let frameCount = 0;
  let widest = 0; // photos read between two frames
  while (page.module('library/scan-state').scanProgress.active) {
    const before = page.module('library/scan-state').scanProgress.done;
    // 20 ms pauses between chunks: several chunks before the frame, well inside the hidden-page wait
    await drain(page, 100);
    assert.deepEqual(counts(), last, `nothing written between frames ${frameCount} and ${frameCount + 1}`);
    const between = last;
    widest = Math.max(widest, page.module('library/scan-state').scanProgress.done - before);
    frame();
    frameCount += 1;
    const { done, active } = page.module('library/scan-state').scanProgress;
    for (const id of Object.keys(writes)) {
      assert.ok(counts()[id] - between[id] <= 1, `${id} written at most once in frame ${frameCount}`);
    }
    last = counts();
    if (active) {
      const text = `読み込み中 … ${done} / ${total} 枚（${Math.floor((done * 100) / total)}%）`;
      assert.equal(page.el('loadIndicator').textContent, text, `frame ${frameCount}`);
      assert.equal(page.el('viewLoadIndicator').textContent, text, `frame ${frameCount}`);
    }
    assert.ok(frameCount < 100, 'the scan ends');
  }
  assert.ok(widest >= 3 * 3, `several chunks ran between two frames (${widest} photos)`);
  await drain(page);
  frame();
  assert.equal(page.el('loadIndicator').hidden, true, 'hidden once the scan has ended');
  assert.ok(page.el('placeBox').children.length > 0);
});

/** A page showing b.jpg of a, b, c (JPEGs) and d (RAW only), with its redraw counted. */
async function pageShowingB() {
  const page = openViewerPage();
  await page.openPhotos([...photoFiles(['a.jpg', 'b.jpg', 'c.jpg']), new File([new Uint8Array(16)], 'd.cr3')]);
  page.act(() => page.module('library/view-list').applyFilter('b'));
  await drain(page);
  page.run(`globalThis.redraw = { fits: 0, zooms: 0, reads: 0 };
    setFit = ((fit) => () => { redraw.fits += 1; fit(); })(setFit);
    applyZoom = ((zoom) => () => { redraw.zooms += 1; zoom(); })(applyZoom);
    readShownMetadata = ((read) => (item) => { redraw.reads += 1; read(item); })(readShownMetadata);`);
  const writes = {
    badge: countWrites(page.el('badgePair'), 'innerHTML'),
    afLayer: countCalls(page.el('afLayer'), 'replaceChildren'),
    src: countWrites(page.el('mainImg'), 'src'),
    topName: countWrites(page.el('folderName'), 'textContent'),
  };
  page.redrawn = () => {
    const { fits, zooms, reads } = page.context.redraw;
    return { fits, zooms, reads, badge: writes.badge.n, afLayer: writes.afLayer.n, src: writes.src.n, topName: writes.topName.n };
  };
  return page;
}

const entries = (names) => names.map((name) => ({ file: new File([new Uint8Array(16)], name), handle: null, relPath: name }));
const merge = (page, names) => page.module('sources/replace-source').mergeLoadedEntries(entries(names), 'test');
const NOTHING = { fits: 0, zooms: 0, reads: 0, badge: 0, afLayer: 0, src: 0, topName: 0 };

test('a rebuilt list that keeps the shown photo and its files leaves its display; one that changes it redraws it', async () => {
  const cases = [
    // [what happens, action, photo shown after, whether the photo is drawn again]
    ['new photos merged', (page) => merge(page, ['a0.jpg', 'e.jpg', 'f.cr3']), 'b', false],
    ['the sort turned round', (page) => {
      page.module('core/settings-store').takeSetting('sortDir', 'desc');
      page.module('library/view-list').resortKeepingCurrent();
    }, 'b', false],
    ['a RAW file joins the shown photo', (page) => merge(page, ['b.cr3']), 'b', true],
    ['the JPEG-only view leaves the shown photo', (page) => {
      page.el('filterSel').value = 'raw';
      page.module('library/view-list').applyFilter('b');
    }, 'd', true],
  ];
  for (const [name, action, shown, drawnAgain] of cases) {
    const page = await pageShowingB();
    const chips = page.el('badgePair').innerHTML;
    action(page);
    await drain(page);
    assert.equal(page.module('library/view-list').current().key, shown, name);
    const redrawn = page.redrawn();
    if (drawnAgain) {
      // (the focus layer, empty for these photos, is left alone)
      assert.ok(redrawn.fits >= 1 && redrawn.reads >= 1 && redrawn.badge >= 1, `${name}: ${JSON.stringify(redrawn)}`);
    } else {
      // the chips are written again only when they read differently (a burst member's place in its group)
      const badge = page.el('badgePair').innerHTML === chips ? 0 : 1;
      assert.deepEqual(redrawn, { ...NOTHING, badge }, name);
    }
    const items = page.module('library/records').items;
    const at = items.findIndex((it) => it.key === shown) + 1;
    assert.equal(page.el('curOverlayPos').textContent, `${at} / ${items.length}`, `${name}: the position follows`);
    assert.equal(page.el('statTotal').textContent, String(items.length), name);
    const tiles = page.el('filmstrip').children.filter((t) => t.classList.contains('thumb'));
    assert.deepEqual(tiles.map((t) => t.dataset.key), [...page.module('library/view-list').viewList.map((it) => it.key)], `${name}: the strip follows`);
    assert.deepEqual(tiles.filter((t) => t.classList.contains('current')).map((t) => t.dataset.key), [shown], name);
  }
});

const LOADING_TABLE = '<tr><th>情報</th><td>読み込み中…</td></tr>';

test('the display says what it drew, and the views that follow it have drawn before the next follower hears it', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg']));
  const view = page.module('library/view-list');
  const heard = [];
  page.module('core/changes').follow('shown', (kind) => {
    const tile = page.el('filmstrip').children.find((t) => t.classList.contains('current'));
    heard.push({ kind, top: page.el('folderName').textContent, tile: tile ? tile.dataset.key : null,
      table: page.el('exifTable').innerHTML, loupeView: page.module('viewer/loupe').loupeView.key });
  });
  page.module('viewer/loupe').toggleLoupe();
  const noFilter = () => { page.el('filterSel').value = 'all'; };
  const cases = [
    // [what happens, action, what the display drew, the photo after]
    ['another photo', () => view.go(1), 'photo', 'b'],
    ['a mark of the shown photo', () => page.module('marks/sets').toggleFav(), 'redrawn', 'b'],
    ['new photos merged around it', () => page.module('sources/replace-source').mergeLoadedEntries(
      photoFiles(['d.jpg']).map((file) => ({ file, handle: null, relPath: file.name })), 'test'), 'kept', 'b'],
    ['a filter that leaves no photo', () => { page.el('filterSel').value = 'raw'; view.applyFilter(); }, 'none', null],
    ['the filter lifted', () => { noFilter(); view.applyFilter('c'); }, 'photo', 'c'],
  ];
  for (const [name, action, kind, key] of cases) {
    heard.length = 0;
    const tableBefore = page.el('exifTable').innerHTML;
    page.act(action);
    assert.deepEqual(heard.map((h) => h.kind), [kind], name);
    const [h] = heard;
    assert.equal(h.top, key ? `${key}.jpg` : page.module('library/opened-source').sourceLabel, `${name}: the top name first`);
    if (key) assert.equal(h.tile, key, `${name}: the strip's highlight`);
    // a photo drawn anew (or redrawn) reads its metadata again; a kept one keeps what it shows
    assert.equal(h.table, kind === 'photo' || kind === 'redrawn' ? LOADING_TABLE : tableBefore, name);
    if (kind !== 'kept') assert.equal(h.loupeView, key, `${name}: the loupe follows`);
    await drain(page);
  }
});
