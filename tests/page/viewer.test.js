'use strict';
// Current photo display and navigation: wrap and clamp, chips and mark
// buttons, the bitmap from the caches, stale results, the metadata read and
// the main image's load listener.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const names = (n) => Array.from({ length: n }, (_, i) => `p${i}.jpg`);

test('go wraps at both ends, steps of 10 included; goTo clamps and refits the same index', async () => {
  const cases = [
    // [list length, start index, call, expected index, expected navDir]
    [5, 4, 'go(1)', 0, 1],
    [5, 0, 'go(-1)', 4, -1],
    [10, 3, 'go(10)', 3, 1],
    [10, 3, 'go(-10)', 3, -1],
    [4, 3, 'go(10)', 1, 1],
    [4, 1, 'go(-10)', 3, -1],
    [5, 2, 'goTo(4)', 4, 1],
    [5, 2, 'goTo(0)', 0, -1],
    [5, 2, 'goTo(99)', 4, 1],
    [5, 2, 'goTo(-3)', 0, -1],
  ];
  for (const [n, start, call, index, dir] of cases) {
    const page = openViewerPage();
    await page.openPhotos(photoFiles(names(n)));
    page.run(`curIdx = ${start}; setNavDir(0); ${call}`);
    page.settle();
    assert.deepEqual([page.get('curIdx'), page.get('navDir')], [index, dir], `${call} from ${start} of ${n}`);
    assert.equal(page.el('curName').textContent, `p${index}.jpg`);
  }

  const page = openViewerPage();
  await page.openPhotos(photoFiles(names(3)));
  page.run('globalThis.fits = 0; setFit = () => { fits += 1; }; setNavDir(1); goTo(0)');
  page.settle();
  page.run('go(0)');
  page.settle();
  assert.equal(page.context.fits, 2, 'the same index is shown again at fit');
  assert.equal(page.get('navDir'), 1, 'no move keeps the direction');
  const empty = openViewerPage();
  empty.run('go(1); goTo(3)');
  assert.equal(empty.get('curIdx'), 0);
  assert.equal(empty.el('stage').hidden, true);
});

test('chips, mark buttons and the name describe the new photo at once', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos([
    ...photoFiles(['A.jpg', 'A.CR3', 'A.arw', 'B.jpg', 'C.nef']),
  ]);
  page.run(`burstGroups = [{ id: 0, keys: ['x', 'a', 'y'], start: 0, end: 0 }]; itemGroup = new Map([['a', 0]]);
    picked.set('a', true); delCand.set('a', true); showCurrent(true)`);
  assert.equal(page.el('badgePair').innerHTML,
    '<span class="chip">JPG</span><span class="chip raw">+ RAW（CR3/ARW）</span>' +
    '<span class="chip picked">★ お気に入り</span><span class="chip delcand">🗑 削除候補</span>' +
    '<span class="chip">連写 1グループ 3枚</span><span class="chip raw">グループ内 2/3</span>');
  assert.equal(page.el('btnPick').innerHTML, '★ お気に入り（登録済） <kbd>Insert</kbd>');
  assert.equal(page.el('btnDelCand').innerHTML, '🗑 削除候補（登録済） <kbd>Del</kbd>');
  assert.equal(page.el('btnDelCand').classList.contains('active'), true);

  page.run('go(1)');
  page.settle();
  assert.equal(page.el('curName').textContent, 'B.jpg', 'before any bitmap arrives');
  assert.equal(page.el('curOverlayPos').textContent, '2 / 3');
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip">JPG</span>');
  assert.equal(page.el('btnPick').innerHTML, '★ お気に入り <kbd>Insert</kbd>');
  assert.equal(page.el('btnDelCand').classList.contains('active'), false);
  assert.equal(page.el('rawOnlyBox').hidden, true);

  // a RAW-only photo without an extracted preview
  page.run('go(1)');
  await drain(page);
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip raw">RAWのみ</span>');
  assert.equal(page.el('rawOnlyBox').hidden, false);
  assert.equal(page.el('rawOnlyName').textContent, 'C.nef');
  assert.equal(page.el('rawOnlyMsg').textContent,
    'このRAWファイルから埋め込みプレビューを抽出できませんでした。Insertでお気に入りに登録はできます。');
  assert.equal(page.el('mainImg').style.display, 'none');
  assert.equal(page.el('mainImg').getAttribute('src'), null);
  page.run("current().prevBlob = new Blob(['x']); showCurrent(true)");
  assert.equal(page.el('badgePair').innerHTML, '<span class="chip raw">RAW（埋め込みプレビュー）</span>');
  assert.equal(page.el('rawOnlyBox').hidden, true);
});

test('the stage shows or hides with the photos; a refresh of the same photo keeps its generation', async () => {
  const page = openViewerPage();
  assert.equal(page.el('stage').hidden, true);
  await page.openPhotos(photoFiles(names(2)));
  for (const id of ['stage', 'underbar', 'curOverlay', 'filmstrip', 'hSplit']) assert.equal(page.el(id).hidden, false, id);
  assert.equal(page.fakes.document.body.classList.contains('has-files'), true);
  const gen = page.get('dispGen');
  page.run('showCurrent(true)');
  assert.equal(page.get('dispGen'), gen);
  page.run('go(1)');
  page.settle();
  assert.equal(page.get('dispGen'), gen + 1);
  page.run("viewList = []; announce('viewList')");
  page.settle();
  for (const id of ['stage', 'underbar', 'curOverlay', 'hSplit']) assert.equal(page.el(id).hidden, true, id);
  assert.equal(page.el('filmstrip').hidden, false, 'the strip stays while photos are loaded');
});

test('a cached copy of 98 % shows at once; a smaller one first, then the sharper decode', async () => {
  const page = openViewerPage({ autoDecode: false, stage: { w: 1000, h: 700 } });
  await page.openPhotos(photoFiles(names(3)));
  // the first photo's own decode is done: the shown photo's decodes run one at a time
  page.decoder.finishAll();
  await drain(page);
  page.run("sizedCache.set('p1', { url: 'blob:big', w: 980, h: 650, t: 0 }); sizedCache.set('p2', { url: 'blob:small', w: 500, h: 333, t: 0 })");
  const before = page.decoder.calls.length;
  page.run('go(1)');
  await drain(page);
  assert.equal(page.el('mainImg').src, 'blob:big');
  assert.equal(page.decoder.calls.slice(before).some((c) => c.name === 'p1.jpg'), false, 'no new decode');
  page.run('go(1)');
  await drain(page);
  assert.equal(page.el('mainImg').src, 'blob:small');
  const own = page.decoder.pending().findIndex((c) => c.name === 'p2.jpg');
  page.decoder.finish(own);
  await drain(page);
  assert.equal(page.el('mainImg').src, page.get('sizedCache').get('p2').url);
  assert.equal(page.get('sizedCache').get('p2').w, 1000);
});

test('a decode result for a photo that is no longer current never reaches the screen', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(names(4)));
  page.decoder.finishAll();
  await drain(page);
  const first = page.el('mainImg').src;
  page.run('go(2)');
  await drain(page);
  page.run('go(1)'); // p3 is current while p2's decode is still running
  await drain(page);
  const p2 = page.decoder.pending().findIndex((c) => c.name === 'p2.jpg');
  page.decoder.finish(p2);
  await drain(page);
  assert.equal(page.el('mainImg').src, first, 'the previous bitmap stays');
  assert.ok(page.get('sizedCache').has('p2'), 'the result is kept for later');

  // the browser cannot decode at a reduced size: the full file instead, for the current photo only
  const plain = openViewerPage({ decoder: false });
  await plain.openPhotos(photoFiles(names(2)));
  assert.equal(plain.el('mainImg').src, plain.get('urlCache').get('p0'));
});

test('the load listener credits only the bitmap the page gave to the image', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(names(3)));
  const load = () => { for (const fn of page.el('mainImg').listeners.load) fn(); return page.get('loadedKey'); };
  page.run('goTo(1)');
  await drain(page);
  assert.ok(page.el('mainImg').src, 'the page gave the image a bitmap');
  assert.equal(load(), 'p1');
  // a URL that no assignment of the page made (another photo's late bitmap, a cached one) credits nobody
  page.run("sizedCache.set('p2', { url: 'blob:two', w: 1, h: 1, t: 0 })");
  for (const src of ['blob:two', 'blob:other']) {
    page.el('mainImg').src = src;
    assert.equal(load(), null, src);
  }
  page.run("globalThis.fits = 0; setFit = () => { fits += 1; }; setRotation({ key: 'p1' }, 90)");
  load();
  assert.equal(page.context.fits, 1, 'a turned photo at fit is refitted to its loaded size');
});

test('metadata: the JPEG only; a RAW body without identity takes the preview fields; stale results are dropped', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'a.nef', 'b.nef', 'c.jpg']));
  page.run(`globalThis.reads = [];
    parseExif = async (file, key) => {
      reads.push(key || file.name);
      if (key === 'raw:b') return { orientation: 6, make: null, imgW: 4000, imgH: 3000, exposure: 0.01 };
      if (key === 'prev:b') return { make: 'Nikon', model: 'Z 9', exposure: 0.5, px: 1620, py: 1080 };
      return { make: 'Canon', px: 6000, py: 4000, af: { display: [] }, makerNote: true };
    };
    exifCache = new Map(); showCurrent(true);`);
  await drain(page);
  assert.deepEqual([...page.context.reads], ['a.jpg'], 'a photo with a JPEG reads the JPEG only');
  const a = page.run('current()');
  assert.deepEqual([a.fullW, a.fullH, a.exMake, a.makerNote, a.orientation, a.afInfo], [6000, 4000, 'Canon', true, 1, null]);
  assert.equal(a.af.display.length, 0);

  page.run("viewList[1].prevBlob = new Blob(['x']); reads.length = 0; go(1)");
  await drain(page);
  assert.deepEqual([...page.context.reads], ['raw:b', 'prev:b']);
  const b = page.run('current()');
  assert.deepEqual({ make: b._ex.make, model: b._ex.model, exposure: b._ex.exposure, orientation: b._ex.orientation },
    { make: 'Nikon', model: 'Z 9', exposure: 0.01, orientation: 6 }, 'RAW fields win where they are set');
  assert.deepEqual([b.fullW, b.fullH, b.exMake, b.orientation], [3000, 4000, 'Nikon', 6]);

  // a result that arrives after the user moved on is not recorded
  page.run(`globalThis.release = null;
    parseExif = (file) => new Promise((resolve) => { release = () => resolve({ make: 'Late', imgW: 10, imgH: 10 }); });
    go(1);`);
  page.settle();
  const shown = page.run('current()');
  page.run('go(1)');
  page.settle();
  page.run('release()');
  await drain(page);
  assert.equal(shown.exMake, undefined);
  assert.equal(shown.fullW, undefined);
  assert.equal(shown.af, undefined, 'its metadata counts as not read');
});
