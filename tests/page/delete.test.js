'use strict';
// Deleting candidates: the two clicks, the removal of each photo's files over
// a fake host (a file already gone counts as removed), the photos taken off
// the list with their places and bursts, the deletion ledger of each folder,
// and deletions or staged loads that overlap another opening.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml } = require('./fakes');

const MARKUP = pageMarkup();
const plain = (value) => JSON.parse(JSON.stringify(value));

async function spin(rounds = 30) {
  for (let i = 0; i < rounds; i += 1) await new Promise((resolve) => setImmediate(resolve));
}

function deferred() {
  let resolve;
  const promise = new Promise((res) => { resolve = res; });
  return { promise, resolve };
}

/**
 * A host over a set of existing paths: remove deletes one, fails for a path in
 * failing (the file stays) and for a missing one; held keeps removals pending.
 * Text writes are taken and dropped: a folder the host cannot write into is no folder to delete from.
 */
function fakeHost(paths = [], folders = {}) {
  const host = {
    files: new Set(paths),
    removed: [],
    failing: new Set(),
    held: null,
    fs: {
      readDir: async (dir) => folders[dir],
      readFile: async () => { throw new Error('unreadable'); },
      exists: async (p) => host.files.has(p),
      writeTextFile: async () => {},
      remove: async (p) => {
        if (host.held) await host.held.promise;
        if (host.failing.has(p) || !host.files.has(p)) throw new Error('cannot remove');
        host.files.delete(p);
        host.removed.push(p);
      },
    },
  };
  return host;
}

function openPage(globals = {}) {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { Blob, URL, ...globals });
  const el = (id) => page.fakes.document.getElementById(id);
  const click = (id) => el(id).listeners.click[0]({ target: el(id) });
  const dialog = page.module('marks/delete-dialog');
  dialog.wireDeleteDialog();
  const records = page.module('library/records');
  const sets = page.module('marks/sets');
  const keys = () => plain(records.items.map((it) => it.key));
  const cands = () => plain([...sets.delCand.keys()]);
  const source = page.module('library/opened-source');
  /** Opens the entries as the given folder (a handle, a path or neither), with the scan stopped. */
  const open = (entries, handle, path, label = 'Shoot') => {
    source.setRoot(handle, false, path);
    page.module('sources/replace-source').loadEntries(entries, label);
    page.module('library/scan-state').resetScan();
  };
  return { ...page, el, click, keys, cands, dialog, sets, source, open, view: page.module('library/view-list'),
    purge: page.module('marks/purge'), places: page.module('library/places'), bursts: page.module('library/bursts') };
}

/** Loads photos from names: with a dir, as the desktop build's folder; without, as dropped files. */
function load(page, names, dir = null, size = 1) {
  const list = names.map((name) => ({ file: { name, size }, path: dir ? `${dir}/${name}` : undefined, relPath: name }));
  page.source.endStagedLoad();
  page.open(list, null, dir);
}
const mark = (page, keys) => { for (const key of keys) page.sets.delSet(key, true); };

const SHOOT = ['A.JPG', 'A.CR3', 'B.NEF', 'C.JPG'];
const paths = (dir, names) => names.map((name) => `${dir}/${name}`);

/** The dialog as the user sees it: way buttons, warning, main button and note. */
function dialogState(page) {
  return {
    shown: !page.el('delModal').hidden,
    active: ['delModeDelete', 'delModeList'].filter((id) => page.el(id).classList.contains('active')),
    deleteDisabled: Boolean(page.el('delModeDelete').disabled),
    warn: page.el('delWarn').hidden ? null : page.el('delWarn').textContent,
    run: [page.el('btnDelRun').textContent, page.el('btnDelRun').className],
    batch: !page.el('btnDelBatch').hidden,
    note: page.el('delModeNote').hidden ? null : page.el('delModeNote').textContent.slice(0, 12),
  };
}

test('deleting takes two clicks; choosing the way again or closing asks twice again', async () => {
  const host = fakeHost(paths('/shots', SHOOT));
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  mark(page, ['c', 'a']);

  page.click('btnDelBulk');
  assert.equal(page.el('delCountText').textContent, '削除候補 2 件（対象ファイルは合計 3 個）です。処理方法を選んでください。');
  const ready = { shown: true, active: ['delModeDelete'], deleteDisabled: false, warn: null, run: ['削除する', 'primary'], batch: false, note: null };
  assert.deepEqual(dialogState(page), ready);
  const warning = {
    ...ready,
    warn: '⚠ 本当に削除しますか？ 2 件（ファイル 3 個）はゴミ箱に入らず完全に削除されます。元に戻せません。',
    run: ['完全に削除する', 'danger'],
  };
  await page.dialog.runDelProcess();
  assert.deepEqual(dialogState(page), warning);
  assert.deepEqual(host.removed, [], 'the first click deletes nothing');

  page.click('delModeList');
  assert.deepEqual(dialogState(page), { ...ready, active: ['delModeList'], run: ['リストから外す', 'primary'] });
  page.click('delModeDelete');
  assert.deepEqual(dialogState(page), ready);
  await page.dialog.runDelProcess();
  page.click('btnDelCancel');
  page.click('btnDelBulk');
  assert.deepEqual(dialogState(page), ready);
  await page.dialog.runDelProcess();
  page.fakes.document.getElementById('delModal').listeners.click[0]({ target: page.el('delModal') });
  assert.equal(page.dialog.delConfirm, false, 'a click on the backdrop closes and forgets the warning');
  page.click('btnDelBulk');

  host.held = deferred();
  await page.dialog.runDelProcess();
  const running = page.dialog.runDelProcess();
  await spin();
  assert.deepEqual([page.el('btnDelRun').textContent, page.el('btnDelRun').disabled], ['削除中…', true]);
  host.held.resolve();
  await spin();
  assert.deepEqual(host.removed, ['/shots/C.JPG', '/shots/A.JPG', '/shots/A.CR3'], 'in candidate order, JPEG first');
  assert.deepEqual([page.el('delProgressText').textContent, page.el('delProgressName').textContent], ['2 / 2 件', '完了：2件・3ファイル']);
  assert.equal(page.el('delModal').hidden, false, 'the dialog waits before it closes');
  page.click('btnDelCancel');
  page.click('btnDelBulk');
  assert.equal(page.el('delProgressName').textContent, '完了：2件・3ファイル', 'reopened, it shows the deletion as it stands');
  await page.dialog.runDelProcess();
  page.fakes.clock.advance(800);
  await running;
  assert.equal(host.removed.length, 3, 'a click while it closes deletes nothing again');
  assert.equal(page.el('delModal').hidden, true);
  assert.deepEqual(page.keys(), ['b']);
  assert.deepEqual(page.cands(), []);
  assert.equal(page.el('toast').textContent, '🗑 2件（3ファイル）を完全に削除しました');
  assert.match(plain(page.module('core/log').opLog).at(-1), /削除候補一括処理完了：削除 2件・3ファイル$/);
});

test('a photo whose file fails stays a candidate; the next run deletes it, the file already gone counting as removed', async () => {
  const host = fakeHost(paths('/shots', SHOOT));
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  page.sets.favSet('a', true);
  mark(page, ['a', 'b']);
  host.failing.add('/shots/A.CR3');
  const runTwice = async () => {
    page.click('btnDelBulk');
    await page.dialog.runDelProcess();
    const run = page.dialog.runDelProcess();
    await spin();
    page.fakes.clock.advance(800);
    await run;
  };
  await runTwice();
  assert.deepEqual(page.keys(), ['a', 'c']);
  assert.deepEqual(page.cands(), ['a']);
  assert.equal(page.el('toast').textContent, '🗑 1件（2ファイル）を完全に削除しました／ 1ファイルは削除できませんでした（候補に残しています）');
  assert.equal(page.el('toast').className, 'toast show err');
  assert.match(plain(page.module('core/log').opLog).at(-1), /削除 1件・2ファイル／失敗 1ファイル$/);

  host.failing.clear();
  await runTwice();
  assert.deepEqual(page.keys(), ['c']);
  assert.deepEqual([...host.files], ['/shots/C.JPG']);
  assert.equal(page.el('toast').textContent, '🗑 1件（2ファイル）を完全に削除しました');
  assert.deepEqual(plain([...page.sets.picked.keys()]), [], 'a deleted favourite leaves the favourites');
});

test('without a writable folder only the list way runs; the note and batch button follow the build', async () => {
  const cases = [
    ['browser, files', {}, null, 'ファイル選択やドロップで', true],
    ['browser, read-only folder', {}, { name: 'Shoot' }, 'このブラウザではフォルダ', true],
    ['desktop, files', { __HOST__: fakeHost() }, null, 'ファイルから開いた写真は', false],
  ];
  for (const [label, globals, handle, note, batch] of cases) {
    const page = openPage(globals);
    const list = SHOOT.map((name) => ({ file: { name, size: 1 } }));
    page.open(list, handle, null);
    mark(page, ['a', 'c']);
    page.click('btnDelBulk');
    assert.deepEqual(dialogState(page), {
      shown: true, active: ['delModeList'], deleteDisabled: true, warn: null, run: ['リストから外す', 'primary'], batch, note,
    }, label);
    page.click('delModeDelete');
    assert.equal(page.dialog.delMode, 'list', `${label}: a stale choice falls back`);
    await page.dialog.runDelProcess();
    assert.deepEqual(page.keys(), ['b'], label);
    assert.equal(page.el('delModal').hidden, true, label);
    assert.equal(page.el('toast').textContent, 'リストから 2 件を外しました（ファイルは残っています）', label);

    // Opened again, the photos come back without their marks.
    page.module('sources/replace-source').loadEntries(list, 'Shoot');
    page.module('library/scan-state').resetScan();
    assert.deepEqual([page.keys(), page.cands()], [['a', 'b', 'c'], []], label);
  }
  const page = openPage();
  page.click('btnDelBulk');
  assert.equal(page.el('delModal').hidden, true);
  assert.equal(page.el('toast').textContent, '削除候補がまだありません。写真を表示して Delete を押してください');
});

test('a deletion mark comes back only on the same photo: folder path, picked folder, or file name, size and time', async () => {
  const page = openPage({ __HOST__: fakeHost() });
  load(page, ['IMG_1.JPG', 'IMG_2.JPG'], '/a');
  mark(page, ['img_1']);
  page.sets.favSet('img_2', true);
  load(page, ['IMG_1.JPG', 'IMG_2.JPG'], '/b');
  assert.deepEqual(page.cands(), [], 'camera numbers repeat in another folder');
  assert.deepEqual(plain([...page.sets.picked.keys()]), ['img_2'], 'favourites keep their rule by name');
  mark(page, ['img_2']);
  load(page, ['IMG_1.JPG', 'IMG_2.JPG'], '/a');
  assert.deepEqual(page.cands(), ['img_1']);
  page.sets.delSet('img_1', false);
  load(page, ['IMG_1.JPG', 'IMG_2.JPG'], '/b');
  assert.deepEqual(page.cands(), ['img_2'], 'each folder keeps its own marks');

  // Dropped files: the same name, size and modification time.
  load(page, ['IMG_3.JPG'], null, 10);
  mark(page, ['img_3']);
  for (const [size, want] of [[11, []], [10, ['img_3']]]) {
    load(page, ['IMG_3.JPG'], null, size);
    assert.deepEqual(page.cands(), want, `size ${size}`);
  }
});

test('a folder picked again is a new handle of the same folder: its marks follow, another folder\'s do not', async () => {
  const page = openPage();
  const handle = (name, folder) => ({ name, folder, isSameEntry: async function (o) { return o.folder === this.folder; } });
  const open = async (h) => {
    await page.sets.followPickedFolder(h);
    page.source.setRoot(h, true, null);
    page.module('sources/replace-source').loadEntries([{ file: { name: 'IMG_1.JPG', size: 1 } }], h.name);
    page.module('library/scan-state').resetScan();
  };
  await open(handle('Shoot', 'x'));
  mark(page, ['img_1']);
  await open(handle('Other', 'y'));
  assert.deepEqual(page.cands(), []);
  await open(handle('Shoot', 'x'));
  assert.deepEqual(page.cands(), ['img_1']);
});

test('taking photos off the list renumbers places and bursts; the filters follow their place and burst or are cleared', () => {
  const page = openPage();
  load(page, ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg']);
  // Bursts: a b c within 2 s, d e within 2 s; places: {a}, {b c}, {d f}, {e}.
  const at = { a: [1000, 10, 10], b: [2000, 20, 20], c: [3000, 20, 20], d: [9000, 30, 30], e: [10000, 40, 40], f: [60000, 30, 30] };
  for (const it of page.module('library/records').items) {
    const [ts, lat, lon] = at[it.key];
    it.ts = ts;
    it.gps = { lat, lon };
    page.places.addToCluster(it);
  }
  page.bursts.computeBursts();
  const places = () => plain(page.places.clusters.map((c) => [c.id, c.keys]));
  const bursts = () => plain(page.bursts.burstGroups.map((g) => [g.id, g.keys, g.start, g.end]));
  const view = () => plain(page.view.viewList.map((it) => it.key));
  /** Sets the place and burst filters and rebuilds the view. */
  const filter = (place, group) => {
    page.places.setPlaceFilter(place);
    if (group !== undefined) page.bursts.setGroupFilter(group);
    page.view.applyFilter();
  };
  assert.deepEqual(places(), [[0, ['a']], [1, ['b', 'c']], [2, ['d', 'f']], [3, ['e']]]);
  assert.deepEqual(bursts(), [[0, ['a', 'b', 'c'], 1000, 3000], [1, ['d', 'e'], 9000, 10000]]);

  // An earlier place and the head of a burst go: both filters stay on theirs.
  filter(2);
  assert.deepEqual(view(), ['d', 'f']);
  page.purge.purgeItems(['a']);
  assert.deepEqual(places(), [[0, ['b', 'c']], [1, ['d', 'f']], [2, ['e']]]);
  assert.deepEqual(bursts(), [[0, ['b', 'c'], 2000, 3000], [1, ['d', 'e'], 9000, 10000]]);
  assert.equal(page.places.placeFilter, 1);
  assert.deepEqual(view(), ['d', 'f']);

  filter(null, 1);
  assert.deepEqual(view(), ['d', 'e']);
  page.purge.purgeItems(['b']);
  assert.deepEqual(bursts(), [[0, ['d', 'e'], 9000, 10000]], 'a burst of one is no burst');
  assert.equal(page.bursts.groupFilter, 0);
  assert.deepEqual(view(), ['d', 'e']);

  // The filtered place and burst lose their last photos: the filters are cleared.
  filter(2, null);
  assert.deepEqual(view(), ['e']);
  page.purge.purgeItems(['e']);
  assert.deepEqual(places(), [[0, ['c']], [1, ['d', 'f']]]);
  assert.deepEqual(bursts(), []);
  assert.equal(page.places.placeFilter, null);
  assert.deepEqual(view(), ['c', 'd', 'f']);
  assert.deepEqual(page.keys(), ['c', 'd', 'f']);
});

test('after photos leave the list the current photo stays; else the next one left in view order, the last at the end', () => {
  const cases = [
    // [view, current, taken off, current after]
    ['all', 'f', ['a', 'b', 'c', 'd', 'e'], 'f'],
    ['all', 'c', ['b', 'c'], 'd'],
    ['all', 'h', ['g', 'h'], 'f'],
    ['all', 'd', ['a', 'd', 'e', 'f', 'g', 'h'], 'c'],
    ['fav', 'd', ['d'], 'f'],
    ['fav', 'f', ['e', 'f'], 'd'],
    ['fav', 'd', ['b', 'd', 'f'], null],
    // the place {c d} is emptied: all photos again, from the one after
    ['place', 'd', ['c', 'd'], 'e'],
  ];
  for (const [view, cur, gone, after] of cases) {
    const page = openPage();
    load(page, ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg', 'g.jpg', 'h.jpg']);
    for (const key of ['b', 'd', 'f']) page.sets.favSet(key, true);
    for (const it of page.module('library/records').items) {
      it.gps = ['c', 'd'].includes(it.key) ? { lat: 10, lon: 10 } : { lat: 50, lon: 50 };
      page.places.addToCluster(it);
    }
    if (view === 'fav') page.sets.setViewMode('fav');
    if (view === 'place') page.places.setPlaceFilter(page.places.clusters.find((c) => c.keys.includes('c')).id);
    page.view.applyFilter(cur);
    assert.equal(page.view.current().key, cur);
    page.purge.purgeItems(gone);
    const label = `${view}, on ${cur}, ${gone.join(' ')} taken off`;
    assert.equal(page.view.current() ? page.view.current().key : null, after, label);
    if (view === 'place') assert.equal(page.places.placeFilter, null, label);
  }
});

test('taking a photo off the list drops it from every cache and the metadata cache', async () => {
  const page = openPage();
  load(page, ['a.jpg', 'b.jpg']);
  const revoked = [];
  page.context.URL.revokeObjectURL = (u) => revoked.push(u);
  const caches = page.module('pipeline/caches');
  caches.urlCache.set('a', 'blob:a');
  caches.urlCache.set('b', 'blob:b');
  caches.sizedCache.set('a', { url: 'blob:sa', w: 1, h: 1, t: 1 });
  caches.fullReady.set('a', { img: null, t: 1 });
  // the metadata cache is the reader's own
  page.run("exifCache.set('a.jpg1', {}); exifCache.set('prev:a', {}); exifCache.set('b.jpg1', {})");
  page.purge.purgeItems(['a']);
  assert.deepEqual(revoked, ['blob:a', 'blob:sa']);
  assert.deepEqual(plain([[...caches.urlCache.keys()], [...caches.sizedCache.keys()], [...caches.fullReady.keys()]]),
    [['b'], [], []]);
  assert.deepEqual(plain([...page.get('exifCache').keys()]), ['b.jpg1']);
});

test('a photo taken off the list while the scan reads it joins no place', async () => {
  const page = openPage();
  page.run('parseExif = async () => ({ lat: 35, lon: 139 })');
  page.module('sources/replace-source').loadEntries([{ file: { name: 'a.jpg', size: 1 } }, { file: { name: 'b.jpg', size: 1 } }], 'Shoot');
  page.purge.purgeItems(['a']);
  const scan = page.module('library/scan-state');
  for (let i = 0; i < 50 && scan.scanProgress.active; i += 1) await spin(1);
  assert.deepEqual(plain(page.places.clusters.map((c) => c.keys)), [['b']]);
});

test('a deletion that ends after another opening purges nothing from the new photos', async () => {
  const host = fakeHost(paths('/shots', SHOOT));
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  mark(page, ['a']);
  page.click('btnDelBulk');
  await page.dialog.runDelProcess();
  host.held = deferred();
  const running = page.dialog.runDelProcess();
  await spin();
  load(page, ['A.JPG', 'D.JPG'], '/other');
  host.held.resolve();
  await spin();
  page.fakes.clock.advance(800);
  await running;
  assert.deepEqual(host.removed, ['/shots/A.JPG', '/shots/A.CR3'], 'the confirmed deletion goes on');
  assert.deepEqual(page.keys(), ['a', 'd'], 'the new folder\'s photo of that name stays');
  assert.equal(page.el('toast').textContent, '🗑 1件（2ファイル）を完全に削除しました');
});

test('a photo taken off the list during a staged load does not come back with its files read later', async () => {
  const listed = (name) => ({ name, isDirectory: false, isFile: true, size: 10, mtime: 1 });
  // The 40th file read is a040.jpg, merged before the pause; its RAW file is read after it.
  const names = [...Array.from({ length: 40 }, (_, i) => `a${String(i + 1).padStart(3, '0')}.jpg`), 'a040.cr3', 'a041.jpg'];
  const host = fakeHost([], { '/p': names.map(listed) });
  const page = openPage({ __HOST__: host });
  const loading = page.run("desktopLoadFolder('/p')");
  const records = page.module('library/records');
  for (let i = 0; i < 50 && records.items.length < 40; i += 1) await spin(1);
  assert.equal(records.items.length, 40, 'waits in the pause after the merge at 40 files');
  page.purge.purgeItems(['a040', 'a001']);
  const background = page.module('library/background');
  for (let i = 0; i < 200 && background.byteLoad.active; i += 1) {
    await spin(1);
    page.fakes.clock.advance(50);
  }
  await loading;
  const keys = page.keys();
  assert.equal(keys.length, 39);
  assert.ok(!keys.includes('a040') && !keys.includes('a001'));
  assert.ok(keys.includes('a041'));
});
