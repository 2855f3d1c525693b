'use strict';
// Current photo display and navigation: wrap and clamp, chips and mark
// buttons, the bitmap from the caches, stale results, the metadata read and
// the main image's load listener.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const names = (n) => Array.from({ length: n }, (_, i) => `p${i}.jpg`);

/** The modules these tests drive and read. */
const modulesOf = (page) => ({
  view: page.module('library/view-list'),
  display: page.module('viewer/display'),
  caches: page.module('pipeline/caches'),
  changes: page.module('core/changes'),
});

test('while a staged load still reads photos, a step stops at the ends of the photos read so far; then it wraps again', async () => {
  const page = openViewerPage();
  const { view } = modulesOf(page);
  await page.openPhotos(photoFiles(names(4)));
  page.module('library/background').resumeByteLoad(120);
  const cases = [
    // [start index, steps, index after, whether it moved]
    [3, 1, 3, false],
    [2, 10, 3, true],
    [0, -1, 0, false],
    [1, -10, 0, true],
    [1, 1, 2, true],
  ];
  for (const [start, by, index, moved] of cases) {
    view.setCurIdx(start);
    assert.deepEqual([view.stepBy(by), view.curIdx], [moved, index], `${by} from ${start} while loading`);
  }
  page.module('library/background').endByteLoad();
  view.setCurIdx(3);
  assert.deepEqual([view.stepBy(1), view.curIdx], [true, 0], 'the whole folder read: the last photo wraps to the first');
});

test('go wraps at both ends, steps of 10 included; goTo clamps and refits the same index', async () => {
  const cases = [
    // [list length, start index, call, expected index, expected navDir]
    [5, 4, 'go', 1, 0, 1],
    [5, 0, 'go', -1, 4, -1],
    [10, 3, 'go', 10, 3, 1],
    [10, 3, 'go', -10, 3, -1],
    [4, 3, 'go', 10, 1, 1],
    [4, 1, 'go', -10, 3, -1],
    [5, 2, 'goTo', 4, 4, 1],
    [5, 2, 'goTo', 0, 0, -1],
    [5, 2, 'goTo', 99, 4, 1],
    [5, 2, 'goTo', -3, 0, -1],
  ];
  for (const [n, start, move, by, index, dir] of cases) {
    const page = openViewerPage();
    const { view } = modulesOf(page);
    await page.openPhotos(photoFiles(names(n)));
    view.setCurIdx(start);
    view.setNavDir(0);
    page.act(() => view[move](by));
    assert.deepEqual([view.curIdx, view.navDir], [index, dir], `${move}(${by}) from ${start} of ${n}`);
    assert.equal(page.el('curName').textContent, `p${index}.jpg`);
  }

  const page = openViewerPage();
  const { view, changes } = modulesOf(page);
  await page.openPhotos(photoFiles(names(3)));
  const drawnAtFit = [];
  changes.follow('shown', (kind) => drawnAtFit.push(kind === 'photo' && page.el('mainImg').style.transform === ''));
  view.setNavDir(1);
  for (const move of [() => view.goTo(0), () => view.go(0)]) {
    page.el('mainImg').style.transform = 'scale(2)';
    page.act(move);
  }
  assert.deepEqual(drawnAtFit, [true, true], 'the same index is shown again at fit');
  assert.equal(view.navDir, 1, 'no move keeps the direction');
  const empty = openViewerPage();
  const emptyView = modulesOf(empty).view;
  emptyView.go(1);
  emptyView.goTo(3);
  assert.equal(emptyView.curIdx, 0);
  assert.equal(empty.el('stage').hidden, true);
});

test('chips, mark buttons and the name describe the new photo at once', async () => {
  const page = openViewerPage({ autoDecode: false });
  const { view, display } = modulesOf(page);
  await page.openPhotos([
    ...photoFiles(['A.jpg', 'A.CR3', 'A.arw', 'B.jpg', 'C.nef']),
  ]);
  // a burst of three around a, of photos not loaded: its chips, and none for B
  page.run("burstGroups = [{ id: 0, keys: ['x', 'a', 'y'], start: 0, end: 0 }]; itemGroup = new Map([['a', 0]])");
  const marks = page.module('marks/sets');
  marks.favSet('a', true);
  marks.delSet('a', true);
  display.showCurrent(true);
  assert.equal(page.el('badgePair').innerHTML,
    '<span class="chip">JPG</span><span class="chip raw">+ RAW（CR3/ARW）</span>' +
    '<span class="chip picked">★ お気に入り</span><span class="chip delcand">🗑 削除候補</span>' +
    '<span class="chip">連写 1グループ 3枚</span><span class="chip raw">グループ内 2/3</span>');
  assert.equal(page.el('btnPick').innerHTML, '★ お気に入り（登録済） <kbd>Insert</kbd>');
  assert.equal(page.el('btnDelCand').innerHTML, '🗑 削除候補（登録済） <kbd>Del</kbd>');
  assert.equal(page.el('btnDelCand').classList.contains('active'), true);

  page.act(() => view.go(1));
  assert.equal(page.el('curName').textContent, 'B.jpg', 'before any bitmap arrives');
  assert.equal(page.el('curOverlayPos').textContent, '2 / 3');
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip">JPG</span>');
  assert.equal(page.el('btnPick').innerHTML, '★ お気に入り <kbd>Insert</kbd>');
  assert.equal(page.el('btnDelCand').classList.contains('active'), false);
  assert.equal(page.el('rawOnlyBox').hidden, true);

  // a RAW-only photo without an extracted preview
  view.go(1);
  await drain(page);
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip raw">RAWのみ</span>');
  assert.equal(page.el('rawOnlyBox').hidden, false);
  assert.equal(page.el('rawOnlyName').textContent, 'C.nef');
  assert.equal(page.el('rawOnlyMsg').textContent,
    'このRAWファイルから埋め込みプレビューを抽出できませんでした。Insertでお気に入りに登録はできます。');
  assert.equal(page.el('mainImg').style.display, 'none');
  assert.equal(page.el('mainImg').getAttribute('src'), null);
  view.current().prevBlob = new Blob(['x']);
  display.showCurrent(true);
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip raw">RAW（埋め込みプレビュー）</span>');
  assert.equal(page.el('rawOnlyBox').hidden, true);
});

test('the stage shows or hides with the photos; a refresh of the same photo keeps its generation', async () => {
  const page = openViewerPage();
  const { view, display } = modulesOf(page);
  assert.equal(page.el('stage').hidden, true);
  await page.openPhotos(photoFiles(names(2)));
  for (const id of ['stage', 'underbar', 'curOverlay', 'filmstrip', 'hSplit']) assert.equal(page.el(id).hidden, false, id);
  assert.equal(page.fakes.document.body.classList.contains('has-files'), true);
  const gen = page.get('dispGen');
  display.showCurrent(true);
  assert.equal(page.get('dispGen'), gen);
  page.act(() => view.go(1));
  assert.equal(page.get('dispGen'), gen + 1);
  // a view that holds none of the photos (all are JPEGs)
  page.el('filterSel').value = 'raw';
  page.act(() => view.applyFilter());
  for (const id of ['stage', 'underbar', 'curOverlay', 'hSplit']) assert.equal(page.el(id).hidden, true, id);
  assert.equal(page.el('filmstrip').hidden, false, 'the strip stays while photos are loaded');
});

test('a cached copy of 98 % shows at once; a smaller one first, then the sharper decode', async () => {
  const page = openViewerPage({ autoDecode: false, stage: { w: 1000, h: 700 } });
  const { view, caches } = modulesOf(page);
  await page.openPhotos(photoFiles(names(3)));
  // the first photo's own decode is done: the shown photo's decodes run one at a time
  page.decoder.finishAll();
  await drain(page);
  caches.sizedCache.set('p1', { url: 'blob:big', w: 980, h: 650, t: 0 });
  caches.sizedCache.set('p2', { url: 'blob:small', w: 500, h: 333, t: 0 });
  const before = page.decoder.calls.length;
  view.go(1);
  await drain(page);
  assert.equal(page.el('mainImg').src, 'blob:big');
  assert.equal(page.decoder.calls.slice(before).some((c) => c.name === 'p1.jpg'), false, 'no new decode');
  view.go(1);
  await drain(page);
  assert.equal(page.el('mainImg').src, 'blob:small');
  const own = page.decoder.pending().findIndex((c) => c.name === 'p2.jpg');
  page.decoder.finish(own);
  await drain(page);
  assert.equal(page.el('mainImg').src, caches.sizedCache.get('p2').url);
  assert.equal(caches.sizedCache.get('p2').w, 1000);
});

test('a decode result for a photo that is no longer current never reaches the screen', async () => {
  const page = openViewerPage({ autoDecode: false });
  const { view, caches } = modulesOf(page);
  await page.openPhotos(photoFiles(names(4)));
  page.decoder.finishAll();
  await drain(page);
  const first = page.el('mainImg').src;
  view.go(2);
  await drain(page);
  view.go(1); // p3 is current while p2's decode is still running
  await drain(page);
  const p2 = page.decoder.pending().findIndex((c) => c.name === 'p2.jpg');
  page.decoder.finish(p2);
  await drain(page);
  assert.equal(page.el('mainImg').src, first, 'the previous bitmap stays');
  assert.ok(caches.sizedCache.has('p2'), 'the result is kept for later');

  // the browser cannot decode at a reduced size: the full file instead, for the current photo only
  const plain = openViewerPage({ decoder: false });
  await plain.openPhotos(photoFiles(names(2)));
  assert.equal(plain.el('mainImg').src, modulesOf(plain).caches.urlCache.get('p0'));
});

test('the load listener credits only the bitmap the page gave to the image', async () => {
  const page = openViewerPage();
  const { view, caches } = modulesOf(page);
  await page.openPhotos(photoFiles(names(3)));
  const bitmap = page.module('viewer/shown-bitmap');
  const load = () => { for (const fn of page.el('mainImg').listeners.load) fn(); return bitmap.loadedKey; };
  view.goTo(1);
  await drain(page);
  assert.ok(page.el('mainImg').src, 'the page gave the image a bitmap');
  assert.equal(load(), 'p1');
  // a URL that no assignment of the page made (another photo's late bitmap, a cached one) credits nobody
  caches.sizedCache.set('p2', { url: 'blob:two', w: 1, h: 1, t: 0 });
  for (const src of ['blob:two', 'blob:other']) {
    page.el('mainImg').src = src;
    assert.equal(load(), null, src);
  }
  page.module('library/rotations').setRotation({ key: 'p1' }, 90);
  page.el('mainImg').style.transform = 'scale(2)';
  load();
  assert.equal(page.el('mainImg').style.transform, '', 'a turned photo at fit is refitted to its loaded size');
});

test('metadata: the JPEG only; a RAW body without identity takes the preview fields; stale results are dropped', async () => {
  const page = openViewerPage();
  const { view, display } = modulesOf(page);
  await page.openPhotos(photoFiles(['a.jpg', 'a.nef', 'b.nef', 'c.jpg']));
  // the reader itself stands in: the files hold no metadata
  page.context.reads = [];
  page.run(`
    parseExif = async (file, key) => {
      reads.push(key || file.name);
      if (key === 'raw:b') return { orientation: 6, make: null, imgW: 4000, imgH: 3000, exposure: 0.01 };
      if (key === 'prev:b') return { make: 'Nikon', model: 'Z 9', exposure: 0.5, px: 1620, py: 1080 };
      return { make: 'Canon', px: 6000, py: 4000, af: { display: [] }, makerNote: true };
    };`);
  page.module('metadata/read').resetMetadata();
  display.showCurrent(true);
  await drain(page);
  assert.deepEqual([...page.context.reads], ['a.jpg'], 'a photo with a JPEG reads the JPEG only');
  const a = view.current();
  assert.deepEqual([a.fullW, a.fullH, a.exMake, a.makerNote, a.orientation, a.afInfo], [6000, 4000, 'Canon', true, 1, null]);
  assert.equal(a.af.display.length, 0);

  view.viewList[1].prevBlob = new Blob(['x']);
  page.context.reads.length = 0;
  view.go(1);
  await drain(page);
  assert.deepEqual([...page.context.reads], ['raw:b', 'prev:b']);
  const b = view.current();
  assert.deepEqual({ make: b._ex.make, model: b._ex.model, exposure: b._ex.exposure, orientation: b._ex.orientation },
    { make: 'Nikon', model: 'Z 9', exposure: 0.01, orientation: 6 }, 'RAW fields win where they are set');
  assert.deepEqual([b.fullW, b.fullH, b.exMake, b.orientation], [3000, 4000, 'Nikon', 6]);

  // a result that arrives after the user moved on is not recorded
  page.run(`globalThis.release = null;
    parseExif = (file) => new Promise((resolve) => { release = () => resolve({ make: 'Late', imgW: 10, imgH: 10 }); });`);
  page.act(() => view.go(1));
  const shown = view.current();
  page.act(() => view.go(1));
  page.context.release();
  await drain(page);
  assert.equal(shown.exMake, undefined);
  assert.equal(shown.fullW, undefined);
  assert.equal(shown.af, undefined, 'its metadata counts as not read');
});

test('a list merged under the shown photo goes on with its preload at once', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(names(8)));
  await drain(page, 100);
  const asked = () => page.decoder.calls.map((c) => c.name);
  assert.deepEqual(asked(), ['p0.jpg', 'p1.jpg', 'p2.jpg'], 'the shown photo, then two neighbours at a time');
  page.module('sources/replace-source').mergeLoadedEntries(photoFiles(['q0.jpg']).map((file) => ({ file })), 'test');
  page.settle();
  page.decoder.finishAll();
  await drain(page, 10);
  assert.ok(asked().includes('p3.jpg'), `the preload goes on within 10 ms: ${asked()}`);
});
