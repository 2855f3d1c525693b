'use strict';
// Photo sources: paths, the one entry into the library, the browser inputs,
// host-backed files and the desktop staged folder load over a fake host.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml } = require('./fakes');

const MARKUP = pageMarkup();
const { FIXTURES } = require('../fixtures');
const plain = (value) => JSON.parse(JSON.stringify(value));

/**
 * A fake host: folders are path -> listing (or an Error to reject with);
 * file bytes are path -> Buffer. Every readFile call is recorded.
 */
function fakeHost({ folders = {}, bytes = {}, dialog, launch = null } = {}) {
  const reads = [];
  const host = {
    reads,
    core: { invoke: async (cmd) => (cmd === 'get_launch_file' ? launch : null) },
    fs: {
      readDir: async (dir) => {
        const listing = folders[dir];
        if (!listing || listing instanceof Error) throw listing || new Error('no such folder');
        return listing;
      },
      readFile: async (file, range) => {
        reads.push([file, range ? { ...range } : null]);
        const all = bytes[file];
        if (!all) throw new Error('unreadable');
        return new Uint8Array(range ? all.subarray(range.offset, range.offset + range.length) : all);
      },
    },
  };
  if (dialog) host.dialog = { open: dialog };
  return host;
}

function openPage(host) {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, host ? { __HOST__: host } : {});
  page.run('wireChanges()');
  const el = (id) => page.fakes.document.getElementById(id);
  // Every action here runs with the redraw it announced.
  return { ...page, run: page.act, el };
}

/** Runs a promise of the page to its end, moving the fake clock while it waits. */
async function settle(page, promise) {
  let done = false;
  let failure = null;
  promise.then(() => { done = true; }, (err) => { done = true; failure = err; });
  for (let spins = 0; !done; spins += 1) {
    if (spins > 100000) throw new Error('the page promise never settled');
    await new Promise((resolve) => setImmediate(resolve));
    if (!done) page.fakes.clock.advance(20);
  }
  if (failure) throw failure;
}

const listed = (name, extra = {}) => ({ name, isDirectory: false, isFile: true, size: 1000, mtime: 1700000000000, ...extra });
const numbered = (n, ext = 'jpg') => Array.from({ length: n }, (_, i) => listed(`a${String(i + 1).padStart(3, '0')}.${ext}`));

/**
 * Records the read order, every first show and every merge of a staged load:
 * the files a merge is given, and the files handed over since the show.
 */
function spyOnStagedLoad(page) {
  page.run(`globalThis.spy = { reads: [], shows: [], merges: [], handed: 0 };
    readListedFile = ((read) => (dir, f) => { spy.reads.push(f.name); return read(dir, f); })(readListedFile);
    loadEntries = ((load) => (entries, label, ...rest) => {
      spy.shows.push(entries.length); spy.handed = entries.length; load(entries, label, ...rest); })(loadEntries);
    mergeLoadedEntries = ((merge) => (entries, label) => {
      spy.handed += entries.length;
      spy.merges.push({ given: entries.length, files: spy.handed, total: totalPhotosCount(), active: byteLoad.active });
      merge(entries, label); })(mergeLoadedEntries);`);
  return () => plain(page.context.spy);
}

/** Presses keys as the user does: each one an action of theirs, at the time given. */
function keyPresser(page) {
  const onKeyDown = page.get('onKeyDown');
  return (name, at) => {
    page.run('noteInteraction()');
    onKeyDown({ key: name, timeStamp: at, target: { tagName: 'BODY' }, preventDefault() {} });
  };
}
const spinPromises = async () => { for (let i = 0; i < 50; i += 1) await new Promise((resolve) => setImmediate(resolve)); };

const readNumbers = (names) => names.map((n) => Number(/a(\d+)/.exec(n)[1]));

test('joinPath and splitPath use "/" only: "\\" is a character of Linux names', () => {
  const { get } = openPage();
  const joinPath = get('joinPath');
  const splitPath = get('splitPath');
  const joins = [
    ['/home/u/', 'a.jpg', '/home/u/a.jpg'],
    ['/home/u', 'a.jpg', '/home/u/a.jpg'],
    ['/', 'a.jpg', '/a.jpg'],
    ['', 'a.jpg', 'a.jpg'],
    ['/home/u/Trip\\2024', 'a.jpg', '/home/u/Trip\\2024/a.jpg'],
    ['/home/u/Trip\\', 'a.jpg', '/home/u/Trip\\/a.jpg'],
    ['/home/u', 'a\\b.jpg', '/home/u/a\\b.jpg'],
  ];
  for (const [dir, name, joined] of joins) assert.equal(joinPath(dir, name), joined, `${dir} + ${name}`);
  const splits = [
    ['/a.jpg', '/', 'a.jpg'],
    ['a.jpg', '', 'a.jpg'],
    ['/home/u/a.jpg', '/home/u', 'a.jpg'],
    ['/home/u/', '/home/u', ''],
    ['', '', ''],
    ['/home/u/Trip\\2024/a.jpg', '/home/u/Trip\\2024', 'a.jpg'],
    ['/home/u/a\\b.jpg', '/home/u', 'a\\b.jpg'],
    ['/home/u/..\\..\\x.JPG', '/home/u', '..\\..\\x.JPG'],
    ['\\a.jpg', '', '\\a.jpg'],
    ['/Trip\\2024', '/', 'Trip\\2024'],
  ];
  for (const [p, dir, name] of splits) assert.deepEqual(plain(splitPath(p)), { dir, name }, p);
  assert.equal(joinPath(splitPath('/a.jpg').dir, 'b.jpg'), '/b.jpg');
});

test('relFromFile drops the chosen folder and joins the rest with "\\"', () => {
  const relFromFile = openPage().get('relFromFile');
  assert.equal(relFromFile({ name: 'IMG_1.JPG', webkitRelativePath: 'Trip/day1/IMG_1.JPG' }), 'day1\\IMG_1.JPG');
  assert.equal(relFromFile({ name: 'IMG_1.JPG', webkitRelativePath: 'Trip/IMG_1.JPG' }), 'IMG_1.JPG');
  assert.equal(relFromFile({ name: 'IMG_1.JPG', webkitRelativePath: '' }), 'IMG_1.JPG');
  assert.equal(relFromFile({ name: 'IMG_1.JPG' }), 'IMG_1.JPG');
});

test('a load carries marks over, leaves the favourites view and announces the count', () => {
  const page = openPage();
  page.run(`loadEntries([{ file: { name: 'a.jpg', size: 5 } }, { file: { name: 'c.jpg', size: 4 } }], 'Before');
    delSet('a', true); delSet('c', true);
    pickedNames.set('b', true); favPreloadNames.set('c', true);
    picked.set('old', true); setViewModeState('fav'); placeFilter = 0; groupFilter = 1;`);
  const before = page.get('scanToken');
  page.run(`loadEntries(${JSON.stringify(['a.jpg', 'b.jpg', 'c.cr3', 'c.jpg', 'notes.txt'].map((name) => ({ file: { name, size: 5 } })))}, 'Trip')`);
  assert.deepEqual(plain([...page.get('picked').keys()]), ['b', 'c']);
  assert.deepEqual(plain([...page.get('delCand').keys()]), ['a'], 'c.jpg of another size is another photo');
  assert.deepEqual([page.get('viewMode'), page.get('placeFilter'), page.get('groupFilter')], ['all', null, null]);
  assert.equal(page.el('btnViewAll').classList.contains('active'), true);
  assert.equal(page.get('scanToken'), before + 1);
  assert.deepEqual(plain(page.get('scanProgress')), { done: 0, total: 3, active: true });
  assert.equal(page.get('sourceLabel'), 'Trip（3枚）');
  assert.equal(page.el('toast').textContent, '3枚を読み込みました（RAWペアはJPG表示に集約）');
  assert.equal(page.el('folderName').textContent, 'a.jpg', 'the shown photo names the top bar');
  assert.equal(page.el('folderName').getAttribute('data-no-i18n'), '');
  assert.equal(page.el('topChips').innerHTML, '<span class="tchip">JPGのみ</span>');
  assert.match(page.fakes.localStorage.getItem('kv_oplog_v1'), /フォルダ／写真を開いた：3枚/);

  const nine = Array.from({ length: 9 }, (_, i) => ({ file: { name: `p${i}.jpg`, size: 1 } }));
  page.run(`loadEntries(${JSON.stringify(nine)}, '')`);
  assert.equal(page.el('toast').textContent, '9枚を開きました（最初の数枚から使えます。残りは裏で読み込みます）');
  assert.equal(page.get('sourceLabel'), '');
});

test('a source without photos shows the empty state and hides everything of the previous one', () => {
  const page = openPage();
  page.run(`loadEntries([{ file: { name: 'a.jpg', size: 1 } }], 'Old'); document.body.classList.add('has-files');
    for (const id of ['stage', 'underbar', 'hSplit', 'filmstrip']) $(id).hidden = false;`);
  const before = page.get('scanToken');
  page.run(`loadEntries([{ file: { name: 'notes.txt', size: 1 } }], 'Empty')`);
  assert.equal(page.el('toast').textContent, 'JPG／RAWの写真が見つかりませんでした');
  assert.equal(page.el('toast').className, 'toast show err');
  assert.equal(page.fakes.document.body.classList.contains('has-files'), false);
  for (const id of ['stage', 'underbar', 'hSplit', 'filmstrip']) assert.equal(page.el(id).hidden, true, id);
  assert.equal(page.get('viewList').length, 0);
  assert.equal(page.el('counter').innerHTML, '<b>–</b>/ – 枚');
  assert.equal(page.el('folderName').textContent, 'Empty（0枚）');
  assert.equal(page.el('topChips').hidden, true);
  assert.equal(page.get('scanToken'), before + 1, 'an empty load still ends an older scan');
});

test('a new source leaves no state of the previous one in any part of the page', () => {
  const page = openPage();
  page.run(`loadEntries(${JSON.stringify(['a.jpg', 'b.jpg'].map((name) => ({ file: { name, size: 5 } })))}, 'Old');
    go(1); setRotation({ key: 'b' }, 90); exifCache.set('b.jpg5', { make: 'X' }); setNavDir(1); shownKey = 'b'; setLoadedKey('b');
    sizedCache.set('b', { url: 'blob:b', w: 100, h: 50, t: 1 }); urlCache.set('b', 'blob:full');
    byteLoad.active = true; totalOverride = 40; clusters = [{ id: 0, lat: 1, lon: 2, keys: ['b'] }];
    burstGroups = [{ id: 0, keys: ['a', 'b'], start: 0, end: 1 }]; itemGroup.set('b', 0);`);
  page.run(`loadEntries(${JSON.stringify([{ file: { name: 'c.jpg', size: 5 } }])}, 'New')`);
  const state = page.run(`({ keys: items.map((it) => it.key), cur: current().key, curIdx, rot: rotMap.size,
    exif: exifCache.size, navDir, sized: [...sizedCache.keys()], urls: [...urlCache.keys()],
    loading: byteLoad.active, totalOverride, clusters: clusters.length, bursts: burstGroups.length,
    grouped: itemGroup.size, byKey: itemByKey('b') })`);
  assert.deepEqual(plain(state), {
    keys: ['c'], cur: 'c', curIdx: 0, rot: 0, exif: 0, navDir: 0, sized: [], urls: [], loading: false,
    totalOverride: null, clusters: 0, bursts: 0, grouped: 0, byKey: null,
  });
});

test('the folder input takes only the files directly in the chosen folder', async () => {
  const page = openPage();
  const input = page.el('fileInput');
  input.files = [
    { name: 'IMG_1.JPG', size: 1, webkitRelativePath: 'Trip/IMG_1.JPG' },
    { name: 'IMG_1.CR3', size: 1, webkitRelativePath: 'Trip/IMG_1.CR3' },
    { name: 'IMG_1.JPG', size: 1, webkitRelativePath: 'Trip/セレクト/IMG_1.JPG' },
    { name: 'IMG_2.JPG', size: 1, webkitRelativePath: 'Trip/day2/IMG_2.JPG' },
  ];
  input.value = 'C:\\fakepath\\IMG_1.JPG';
  page.run('wireSources()');
  const before = page.get('desktopLoadToken');
  await settle(page, Promise.resolve(input.listeners.change[0]({ target: input })));
  assert.equal(input.value, '', 'choosing the same folder again is seen again');
  const items = page.get('items');
  assert.deepEqual(plain(items.map((it) => [it.key, it.jpgRel, it.raws.length])), [['img_1', 'IMG_1.JPG', 1]]);
  assert.equal(page.get('sourceLabel'), 'Trip（1枚）');
  assert.equal(page.get('desktopLoadToken'), before + 1, 'any opening ends a staged load');
});

test('a host-backed file reads its bytes only when asked, by range for a slice', async () => {
  const bytes = Buffer.from('0123456789');
  const host = fakeHost({ bytes: { '/p/a.jpg': bytes } });
  const page = openPage(host);
  const f = page.run("new HostFile('/p/a.jpg', 'a.jpg', 10, 1700000000000)");
  assert.deepEqual([f.name, f.size, f.lastModified, f.type], ['a.jpg', 10, 1700000000000, 'image/jpeg']);
  assert.equal(host.reads.length, 0, 'making the file reads nothing');
  const text = async (blob) => Buffer.from(await blob.arrayBuffer()).toString();
  const cases = [
    // slice arguments, text, host range
    [[2, 6], '2345', { offset: 2, length: 4 }],
    [[-3], '789', { offset: 7, length: 3 }],
    [[8, 100], '89', { offset: 8, length: 2 }],
    [[6, 2], '', null],
  ];
  for (const [args, expected, range] of cases) {
    host.reads.length = 0;
    assert.equal(await text(f.slice(...args)), expected, args.join(','));
    assert.deepEqual(host.reads, range ? [['/p/a.jpg', range]] : [], `range of ${args.join(',')}`);
  }
  host.reads.length = 0;
  assert.equal(await text(f.slice(1, 9).slice(2, 4)), '34', 'a slice of a slice');
  assert.deepEqual(host.reads, [['/p/a.jpg', { offset: 3, length: 2 }]]);
  host.reads.length = 0;
  assert.equal(await text(f), '0123456789');
  assert.deepEqual(host.reads, [['/p/a.jpg', { offset: 0, length: 10 }]], 'unsliced: the whole file in one range');
  assert.equal(page.run("new HostFile('/p/a.cr3', 'a.cr3', 1, 0).type"), '');
});

test('the metadata reader reads a camera JPEG through a host-backed file by its head only', async () => {
  const file = path.join(FIXTURES, 'camera-jpeg', 'Nikon_D90.jpg');
  const bytes = fs.readFileSync(file);
  const host = fakeHost({ bytes: { '/p/Nikon_D90.jpg': bytes } });
  const page = openPage(host);
  const hostFile = page.run(`new HostFile('/p/Nikon_D90.jpg', 'Nikon_D90.jpg', ${bytes.length}, 0)`);
  const result = await page.get('parseExif')(hostFile);
  assert.match(String(result.make), /NIKON/);
  assert.ok(host.reads.length >= 1);
  for (const [, range] of host.reads) assert.ok(range && range.length < bytes.length, 'never the whole file');
});

test('staged load from the middle: outward order, first show after 9 files, one final merge, rescan', async () => {
  const host = fakeHost({ folders: { '/photos/trip': [...numbered(25), { name: 'sub', isDirectory: true, isFile: false }] } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  const before = page.get('scanToken');
  await settle(page, page.run("desktopLoadFolder('/photos/trip', 'a013.jpg')"));
  const seen = spy();
  assert.deepEqual(readNumbers(seen.reads).slice(0, 7), [13, 14, 12, 15, 11, 16, 10]);
  assert.equal(seen.reads.length, 25);
  assert.deepEqual(seen.shows, [9]);
  assert.deepEqual(seen.merges, [{ given: 16, files: 25, total: 25, active: true }], 'the merge is given only the files read since');
  assert.equal(page.get('scanToken'), before + 2, 'the first show and the rescan each start a scan');
  assert.equal(page.get('current')().key, 'a013', 'the display starts at the start photo');
  assert.deepEqual([page.get('byteLoad').active, page.get('totalOverride')], [false, null]);
  assert.equal(page.get('rootPath'), '/photos/trip');
  assert.equal(page.get('sourceLabel'), 'trip（25枚）');
});

test('the staged load shows its start photo first and then keeps it: no other photo is shown on the way', async () => {
  const host = fakeHost({ folders: { '/p': numbered(100) } });
  const page = openPage(host);
  const shownKeys = [];
  const { current } = page.module('library/view-list');
  page.module('core/changes').follow('shown', () => {
    const item = current();
    if (item) shownKeys.push(item.key);
  });
  await settle(page, page.run("desktopLoadFolder('/p', 'a050.jpg')"));
  const keys = plain(shownKeys);
  assert.ok(keys.length > 0);
  assert.deepEqual([...new Set(keys)], ['a050'], 'every show, the first included, is of the start photo');
});

test('staged load of 100 files merges at 40 and 80 and after the last, at the folder total', async () => {
  const host = fakeHost({ folders: { '/p': numbered(100) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  page.run("takeSetting('sortDir', 'desc')");
  await settle(page, page.run("desktopLoadFolder('/p')"));
  const seen = spy();
  assert.deepEqual(readNumbers(seen.reads), Array.from({ length: 100 }, (_, i) => i + 1), 'from the first name on');
  assert.deepEqual(seen.shows, [9]);
  assert.deepEqual(seen.merges.map((m) => [m.files, m.total]), [[40, 100], [80, 100], [100, 100]]);
  assert.deepEqual(seen.merges.map((m) => m.given), [31, 40, 20], 'each merge is given the files read since the last');
  assert.equal(page.el('toast').textContent, '100枚を開きました（最初の数枚から使えます。残りは裏で読み込みます）');
  const keys = page.get('items').map((it) => it.key);
  assert.deepEqual([keys[0], keys[99]], ['a100', 'a001'], 'a descending sort stays descending');
  assert.equal(page.get('current')().key, 'a009', 'the first show put the head of the sorted list on show; merges keep it');
});

test('the staged load never waits for its own shows: each merge yields only for an idle slot', async () => {
  const host = fakeHost({ folders: { '/p': numbered(400) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  const start = page.fakes.clock.now;
  await settle(page, page.run("desktopLoadFolder('/p', 'a200.jpg')"));
  const merges = spy().merges.length;
  assert.equal(merges, 11, "at every 40 files and after the last");
  const elapsed = page.fakes.clock.now - start;
  assert.ok(elapsed < merges * 100, `${elapsed} ms of waiting for ${merges} merges`);
});

test('staged load started at the last name reads backwards', async () => {
  const host = fakeHost({ folders: { '/p': numbered(12) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  await settle(page, page.run("desktopLoadFolder('/p', 'a012.jpg')"));
  assert.deepEqual(readNumbers(spy().reads), [12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
  assert.equal(page.get('current')().key, 'a012');
});

test('a small folder shows with its last file; the final merge adds nothing; the rescan still runs', async () => {
  const host = fakeHost({ folders: { '/p': numbered(5) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  const before = page.get('scanToken');
  await settle(page, page.run("desktopLoadFolder('/p')"));
  assert.deepEqual(spy().shows, [5]);
  assert.equal(page.get('items').length, 5);
  assert.equal(page.get('scanToken'), before + 2);
  assert.equal(page.el('toast').textContent, '5枚を読み込みました（RAWペアはJPG表示に集約）');
});

test('a RAW read after its JPEG was shown joins the same record; names differing in case count once', async () => {
  const files = [...numbered(8), listed('q.jpg'), listed('Q.CR3', { mtime: 5 })];
  const host = fakeHost({ folders: { '/p': files } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  page.run(`loadEntries = ((load) => (entries, label, announced) => {
    load(entries, label, announced); globalThis.shownQ = itemByKey('q'); globalThis.totalAtShow = totalPhotosCount(); })(loadEntries);`);
  await settle(page, page.run("desktopLoadFolder('/p')"));
  assert.equal(page.context.totalAtShow, 9, 'the total is fixed from the names');
  const q = page.run("itemByKey('q')");
  assert.equal(q, page.context.shownQ, 'the shown record is kept');
  assert.equal(page.get('compOf')(q), 'jpgraw');
  assert.deepEqual(plain(q.raws.map((r) => [r.name, r.path, r.file.lastModified])), [['Q.CR3', '/p/Q.CR3', 5]]);
  assert.equal(spy().merges.length, 1);
});

test('a start name that is not found exactly starts reading at the first name', async () => {
  const host = fakeHost({ folders: { '/p': numbered(25) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  await settle(page, page.run("desktopLoadFolder('/p', 'A005.JPG')"));
  assert.deepEqual(readNumbers(spy().reads).slice(0, 3), [1, 2, 3]);
  assert.equal(page.get('current')().key, 'a005', 'shown among the first photos: the display starts there');
});

test('photos new at a merge take their marks from the ledgers; the current photo stays', async () => {
  const host = fakeHost({ folders: { '/p': numbered(100) } });
  const page = openPage(host);
  page.run(`pickedNames.set('a090', true); favPreloadNames.set('a099', true);
    delCandNames.set('a095', [{ scope: { path: '/p', handle: null }, files: [] }]);
    delCandNames.set('a096', [{ scope: { path: '/q', handle: null }, files: [] }]);`);
  await settle(page, page.run("desktopLoadFolder('/p', 'a050.jpg')"));
  assert.deepEqual(plain([...page.get('picked').keys()]), ['a090', 'a099']);
  assert.deepEqual(plain([...page.get('delCand').keys()]), ['a095'], 'a mark made in another folder stays there');
  assert.equal(page.get('current')().key, 'a050');
});

test('a superseded staged load changes nothing once its token is stale', async () => {
  const host = fakeHost({ folders: { '/old': numbered(100), '/new': numbered(3, 'cr3') } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  // The old load waits in its first pause after the merge at 40 files.
  const old = page.run("desktopLoadFolder('/old')");
  for (let i = 0; i < 20 && spy().merges.length === 0; i += 1) await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(spy().merges.map((m) => m.files), [40]);
  await settle(page, page.run("desktopLoadFolder('/new')"));
  await settle(page, old);
  const seen = spy();
  assert.deepEqual(seen.merges.map((m) => m.files), [40, 3], 'only the new load merges');
  assert.deepEqual(plain(page.get('items').map((it) => it.key)), ['a001', 'a002', 'a003']);
  assert.equal(page.get('compOf')(page.get('items')[0]), 'raw');
  assert.equal(page.get('rootPath'), '/new');
  assert.deepEqual([page.get('byteLoad').active, page.get('totalOverride')], [false, null]);
});

test('while the user acts, a merge of the staged load waits for their pause; the order of merges stays', async () => {
  const host = fakeHost({ folders: { '/busy': numbered(100) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  const load = page.run("noteInteraction(); desktopLoadFolder('/busy')");
  const pass = async (ms) => { for (let t = 0; t < ms; t += 10) { page.fakes.clock.advance(10); await spinPromises(); } };
  await spinPromises();
  assert.equal(spy().shows.length, 1, 'the first photos show at once');
  assert.deepEqual(spy().merges.map((m) => m.files), [], 'the merge at 40 files waits');
  await pass(150);
  assert.deepEqual(spy().merges.map((m) => m.files), [], 'still within the user\'s action');
  await pass(150);
  assert.equal(spy().merges.length > 0 && spy().merges[0].files, 40, 'the pause came: the merge runs');
  await settle(page, load);
  assert.deepEqual(spy().merges.map((m) => m.files), [40, 80, 100]);
});

test('presses past the photos merged so far while the folder loads all count: Insert marks the photo they lead to', async () => {
  const cases = [
    // [start name, arrow, presses, photo landed on]
    [undefined, 'ArrowRight', 60, 'a061'],
    ['a050.jpg', 'ArrowRight', 30, 'a080'],
    ['a050.jpg', 'ArrowLeft', 45, 'a005'],
    ['a095.jpg', 'ArrowRight', 8, 'a100'], // the folder's last photo: the presses past it stop there
  ];
  for (const [start, arrow, presses, landed] of cases) {
    const host = fakeHost({ folders: { '/busy': numbered(100) } });
    const page = openPage(host);
    const key = keyPresser(page);
    const load = page.run(`noteInteraction(); desktopLoadFolder('/busy'${start ? `, '${start}'` : ''})`);
    await spinPromises();
    const shownKeys = [];
    page.module('core/changes').follow('shown', () => shownKeys.push(page.get('current')().key));
    const at = page.fakes.clock.now;
    for (let i = 0; i < presses; i += 1) key(arrow, at + i);
    key('Insert', at + presses);
    const label = `${presses} × ${arrow} from ${start || 'the first photo'}`;
    assert.deepEqual(plain([...page.get('picked').keys()]).filter((k) => k !== landed), [], `${label}: no other photo is marked`);
    for (let t = 0; t < 150 && !page.get('picked').size; t += 10) {
      page.fakes.clock.advance(10);
      await spinPromises();
    }
    assert.deepEqual(plain([...page.get('picked').keys()]), [landed], `${label}: marked within the user's pause`);
    assert.equal(page.get('current')().key, landed, label);
    page.settle();
    assert.equal(page.el('curName').textContent, `${landed}.jpg`, `${label}: shown`);
    // The first two presses show their photos; from the third on they pass photos over, the end of the photos merged too.
    assert.ok(plain(shownKeys).filter((k) => k !== landed).length <= 2, `${label}: passed over, yet shown: ${shownKeys}`);
    await settle(page, load);
    assert.equal(page.get('current')().key, landed, `${label}: the rest of the load keeps it`);
    assert.deepEqual(plain([...page.get('picked').keys()]), [landed]);
  }
});

test('presses owed past the last photo that can be read go on round the folder once its load ends', async () => {
  const files = numbered(50).map((f, i) => (i >= 40 ? { ...f, size: undefined } : f));
  const page = openPage(fakeHost({ folders: { '/busy': files } }));
  const key = keyPresser(page);
  const load = page.run("noteInteraction(); desktopLoadFolder('/busy')");
  await spinPromises();
  for (let i = 0; i < 45; i += 1) key('ArrowRight', page.fakes.clock.now + i);
  key('Insert', page.fakes.clock.now + 45);
  await settle(page, load);
  page.settle();
  assert.deepEqual([page.get('current')().key, page.el('curName').textContent], ['a006', 'a006.jpg'], '45 places from the first of 40');
  assert.deepEqual(plain([...page.get('picked').keys()]), ['a006']);
});

test('a drop during a staged load stops it: only the dropped files are shown', async () => {
  const host = fakeHost({ folders: { '/old': numbered(100) } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  const old = page.run("desktopLoadFolder('/old')");
  for (let i = 0; i < 20 && spy().merges.length === 0; i += 1) await new Promise((resolve) => setImmediate(resolve));
  await settle(page, page.run("openGivenFiles([{ name: 'x.jpg', size: 1 }], 'ドロップしたファイル')"));
  await settle(page, old);
  assert.deepEqual(spy().merges.map((m) => m.files), [40]);
  assert.deepEqual(plain(page.get('items').map((it) => it.key)), ['x']);
  assert.deepEqual([page.get('rootPath'), page.get('sourceLabel')], [null, 'ドロップしたファイル（1枚）']);
});

test('a folder that cannot be listed keeps the previous photos and says so', async () => {
  const host = fakeHost({ folders: { '/ok': numbered(3), '/bad': new Error('denied') } });
  const page = openPage(host);
  await settle(page, page.run("desktopLoadFolder('/ok')"));
  await settle(page, page.run("desktopLoadFolder('/bad')"));
  assert.equal(page.get('items').length, 3);
  assert.equal(page.el('toast').textContent, 'フォルダを開けませんでした');
  assert.equal(page.el('toast').className, 'toast show err');
  assert.match(page.fakes.localStorage.getItem('kv_oplog_v1'), /フォルダを開けなかった/);
});

test('a folder holding only sub-folders and other files opens in the empty state', async () => {
  const host = fakeHost({ folders: { '/p': [listed('notes.txt'), { name: 'x.jpg', isDirectory: true, isFile: false }] } });
  const page = openPage(host);
  await settle(page, page.run("desktopLoadFolder('/p')"));
  assert.equal(page.el('toast').textContent, 'JPG／RAWの写真が見つかりませんでした');
  assert.equal(page.get('sourceLabel'), 'p（0枚）');
});

test('listed files without a size are skipped; the total falls back at the end', async () => {
  const files = numbered(6).map((f, i) => (i < 3 ? { ...f, size: undefined } : f));
  const host = fakeHost({ folders: { '/p': files } });
  const page = openPage(host);
  const spy = spyOnStagedLoad(page);
  await settle(page, page.run("desktopLoadFolder('/p')"));
  assert.deepEqual(spy().shows, [3], 'fewer files than the first chunk: shown after the last');
  assert.deepEqual(spy().merges, []);
  assert.equal(page.el('counter').innerHTML, '<b>1</b>/ 3 枚');
  assert.deepEqual([page.get('byteLoad').active, page.get('totalOverride')], [false, null]);
});

test('the desktop folder picker opens the chosen path; cancel is silent; a failure says so', async () => {
  const cases = [
    // dialog answer, items loaded, toast
    [async () => ['/p', '/q'], 4, '4枚を読み込みました（RAWペアはJPG表示に集約）'],
    [async () => '/p', 4, '4枚を読み込みました（RAWペアはJPG表示に集約）'],
    [async () => null, 0, ''],
    [async () => { throw new Error('no portal'); }, 0, 'フォルダを開けませんでした'],
    [undefined, 0, 'フォルダを開けませんでした'],
  ];
  for (const [dialog, count, message] of cases) {
    const asked = [];
    const open = dialog && ((options) => { asked.push(options); return dialog(); });
    const page = openPage(fakeHost({ folders: { '/p': numbered(4) }, dialog: open }));
    await settle(page, page.run('openViaDirectoryPicker()'));
    await settle(page, Promise.resolve());
    assert.equal(page.get('items').length, count, String(dialog));
    assert.equal(page.el('toast').textContent, message, String(dialog));
    if (dialog) assert.deepEqual(plain(asked), [{ directory: true, multiple: false, title: '写真フォルダを選択' }]);
  }
});

test('the launch photo opens its folder at that photo, "\\" in its names taken as a character', async () => {
  const cases = [
    ['/home/u/Shots', 'a020.jpg'],
    ['/home/u/Trip\\2024', 'a020.jpg'],
    ['/home/u/Shots', 'a\\b.jpg'],
    ['/', 'a020.jpg'],
  ];
  for (const [dir, name] of cases) {
    const launch = `${dir.replace(/\/$/, '')}/${name}`;
    const host = fakeHost({ folders: { [dir]: [...numbered(30), listed(name)] }, launch });
    const page = openPage(host);
    await settle(page, page.run('initDesktop()'));
    for (let i = 0; i < 50; i += 1) {
      await new Promise((resolve) => setImmediate(resolve));
      page.fakes.clock.advance(20);
    }
    assert.equal(page.get('rootPath'), dir, launch);
    assert.equal(page.get('current')().jpgPath, launch);
    assert.equal(page.get('items').length, name === 'a020.jpg' ? 30 : 31, launch);
  }
});

test('the host bridge takes each member from the host, null where it has none', () => {
  const host = { core: { invoke: async () => 1 }, fs: {}, window: {}, process: {} };
  const page = openPage(host);
  const T = page.get('T');
  assert.equal(page.get('desktopMode'), true);
  assert.equal(typeof T.invoke, 'function');
  assert.deepEqual([T.fs, T.win, T.proc].map((m) => m !== null), [true, true, true]);
  assert.deepEqual([T.opener, T.shell, T.dialog, T.updater, T.app], [null, null, null, null, null]);
  const browser = openPage();
  assert.deepEqual([browser.get('desktopMode'), browser.get('T')], [false, null]);
});

test('every host call is measured on the timeline from the call until its answer, failures too', async () => {
  const { performance } = require('node:perf_hooks');
  performance.clearMeasures();
  let answer;
  const host = fakeHost({ folders: { '/p': [listed('a.jpg')] }, launch: '/p/a.jpg' });
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { __HOST__: host, performance });
  const T = page.get('T');
  // replaced after the start: a call reaches the host's member of that moment
  const listing = host.fs.readDir;
  host.fs.readDir = (dir) => new Promise((resolve) => { answer = () => resolve(listing(dir)); });
  const measures = (name) => performance.getEntriesByName(name, 'measure').map((m) => m.detail);
  const asked = performance.now();
  const pending = T.fs.readDir('/p');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(measures('host fs.readDir'), [], 'not before the answer');
  answer();
  assert.equal((await pending).length, 1, 'the answer passes through');
  const [readDir] = performance.getEntriesByName('host fs.readDir', 'measure');
  assert.ok(readDir.startTime >= asked && readDir.duration >= 0);
  assert.deepEqual(plain(readDir.detail), { ok: true });
  await assert.rejects(T.fs.readFile('/p/missing.jpg'), /unreadable/, 'a failure reaches the caller as it was');
  assert.deepEqual(plain(measures('host fs.readFile')), [{ ok: false }]);
  assert.equal(await T.invoke('get_launch_file'), '/p/a.jpg');
  assert.deepEqual(plain(measures('host get_launch_file')), [{ ok: true }], 'a command is measured by its name');
  performance.clearMeasures();
});

test('host measures are cleared once 10,000 are kept, so a long session does not pile them up', async () => {
  const { performance } = require('node:perf_hooks');
  performance.clearMeasures();
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { __HOST__: fakeHost(), performance });
  const invoke = page.get('T').invoke;
  const count = () => performance.getEntriesByType('measure').length;
  for (let i = 0; i < 10000; i += 1) await invoke('ping');
  assert.equal(count(), 10000);
  await invoke('ping');
  assert.equal(count(), 1);
  performance.clearMeasures();
});

test('the merges keep the zoom and pan of the shown photo without fitting or repainting it', async () => {
  const host = fakeHost({ folders: { '/p': numbered(50) } });
  const page = openPage(host);
  page.context.__redraw = page.settle;
  page.run(`globalThis.zooms = [];
    // a fit as the redraw of a photo applies it, without a layout
    setFit = () => { zoomS = 1; panX = 0; panY = 0; };
    applyZoom = () => { zooms.push([zoomS, panX, panY]); };
    // zoomed in once the first photos are shown
    loadEntries = ((load) => (...args) => { load(...args); __redraw(); zoomS = 2; panX = 30; panY = -4; })(loadEntries);`);
  await settle(page, page.run("desktopLoadFolder('/p')"));
  page.settle();
  assert.deepEqual(plain(page.context.zooms), [], 'no repaint at the merge at 40 nor the final one');
  assert.deepEqual([page.get('zoomS'), page.get('panX'), page.get('panY')], [2, 30, -4]);
});

test('a load keeps the composition filter: only the new source\'s photos of that kind are listed', () => {
  const page = openPage();
  page.el('filterSel').value = 'jpg';
  page.run(`loadEntries(${JSON.stringify(['a.jpg', 'b.jpg', 'b.cr3', 'c.nef'].map((name) => ({ file: { name, size: 1 } })))}, 'x')`);
  assert.deepEqual(plain(page.get('viewList').map((it) => it.key)), ['a']);
  assert.equal(page.el('filterSel').value, 'jpg');
});

test('fileBlob reads a host-backed file whole into a Blob once and passes other files through', async () => {
  const host = fakeHost({ bytes: { '/p/a.jpg': Buffer.from('jpegbytes') } });
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { __HOST__: host, Blob });
  const blob = await page.run("fileBlob(new HostFile('/p/a.jpg', 'a.jpg', 9, 0))");
  assert.equal(blob.type, 'image/jpeg');
  assert.equal(Buffer.from(await blob.arrayBuffer()).toString(), 'jpegbytes');
  assert.deepEqual(host.reads, [['/p/a.jpg', { offset: 0, length: 9 }]]);
  const other = new Blob(['x']);
  assert.equal(await page.get('fileBlob')(other), other);
});

test('the scan a load starts ends, so the load indicator clears', async () => {
  const page = openPage();
  page.run(`loadEntries(${JSON.stringify(['a.jpg', 'b.jpg'].map((name) => ({ file: { name, size: 5 } })))}, 'Trip')`);
  assert.equal(page.get('scanProgress').active, true, 'the scan is on while the load returns');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual([page.get('scanProgress').active, page.get('burstScanning')], [false, false]);
  page.settle();
  assert.equal(page.el('loadIndicator').hidden, true);
});
