'use strict';
// The favourites list file: its format both ways, the readers at opening, the
// import, and the auto-save (debounce, serialised writes, target folder,
// failures) over a fake host and a fake browser folder handle.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml } = require('./fakes');

const MARKUP = pageMarkup();
const plain = (value) => JSON.parse(JSON.stringify(value));
const LIST = 'kivrana-favorites.txt';
const OLD_LIST = 'お気に入り一覧.txt';

/** Lets pending promise reactions run without moving the fake clock. */
async function spin(rounds = 30) {
  for (let i = 0; i < rounds; i += 1) await new Promise((resolve) => setImmediate(resolve));
}

/** A promise with its resolve and reject handed out. */
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

/**
 * A fake host folder tree: dirs maps a folder path to its photo names, texts
 * holds the text files by path. Writes are recorded; hold = true keeps each
 * write pending until the test settles it.
 */
function fakeHost({ dirs = {}, texts = {} } = {}) {
  const writes = [];
  const host = {
    texts,
    writes,
    hold: false,
    failWrites: false,
    fs: {
      readDir: async (dir) => (dirs[dir] || []).map((name) => ({ name, isDirectory: false, isFile: true, size: 10, mtime: 1 })),
      readFile: async () => new Uint8Array(10),
      exists: async (p) => p in texts,
      readTextFile: async (p) => {
        if (!(p in texts)) throw new Error('missing');
        return texts[p];
      },
      writeTextFile: (p, text) => {
        const write = { path: p, text, done: deferred() };
        writes.push(write);
        const finish = () => {
          if (host.failWrites) throw new Error('denied');
          texts[p] = text;
        };
        if (!host.hold) return Promise.resolve().then(finish);
        return write.done.promise.then(finish);
      },
    },
  };
  return host;
}

function openPage(globals = {}) {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { Blob, URL, ...globals });
  // The display is the viewer's; these tests look at marks and files only.
  const el = (id) => page.fakes.document.getElementById(id);
  const sets = page.module('marks/sets');
  // the favourites' sets by name: the exported ones, else the module's own
  const keys = (name) => plain([...(name in sets ? sets[name] : page.get(name)).keys()]);
  return { ...page, el, keys, sets, list: page.module('marks/list-file'), source: page.module('library/opened-source'),
    loadEntries: page.module('sources/replace-source').loadEntries, wireMarks: page.module('marks/list-actions').wireMarks };
}

function openDesktop(host) {
  return openPage({ __HOST__: host });
}

/** Opens a desktop folder and waits until its load and list reads are done. */
async function openFolder(page, dir) {
  const done = page.run(`desktopLoadFolder(${JSON.stringify(dir)})`);
  await done;
  await spin();
}

const favOn = (page, key) => page.sets.favSet(key, true);
const favOff = (page, key) => page.sets.favSet(key, false);

/** File entries for loadEntries from bare names. */
const fileEntries = (names) => names.map((name) => ({ file: { name, size: 1 } }));

test('reading a list: the three forms, BOM, line ends, blanks and dotted names', () => {
  const parseFavWant = openPage().get('parseFavWant');
  const want = (text) => plain([...parseFavWant(text).keys()]);
  const cases = [
    // the written form: file names by TAB, one photo per line
    ['IMG_0001.JPG\tIMG_0001.CR3\r\nIMG_0002.JPG', ['img_0001', 'img_0002']],
    // one file name per line, and base names without extension
    ['IMG_0001.JPG\nimg_0001.cr3\nIMG_0003', ['img_0001', 'img_0003']],
    // a byte-order mark, trailing blanks, empty lines and a final line end
    ['\uFEFFIMG_0001.JPG  \r\n\r\n\t \n  IMG_0002.JPG\t\r\n', ['img_0001', 'img_0002']],
    // a base name with a dot loses what follows its last dot
    ['2024.05.01 001\n2024.05.01 002.JPG', ['2024.05', '2024.05.01 002']],
    // Japanese names and names with spaces keep their letters
    ['夏の 旅.JPG\tDSC 0001.NEF', ['夏の 旅', 'dsc 0001']],
    ['', []],
  ];
  for (const [text, keys] of cases) assert.deepEqual(want(text), keys, JSON.stringify(text));
});

test('the list text: JPEG first, RAW files in order, CR LF between lines and none after the last', () => {
  const page = openPage();
  page.loadEntries(fileEntries(['IMG 1.CR3', 'IMG 1.JPG', 'IMG 1.xmp', '夏の旅.JPG', 'RAWONLY.NEF', 'RAWONLY.DNG', 'other.jpg']), 'Trip');
  assert.equal(page.list.favListText(), '', 'no favourites: an empty text');
  for (const key of ['rawonly', 'img 1', '夏の旅']) favOn(page, key);
  assert.equal(page.list.favListText(), 'RAWONLY.NEF\tRAWONLY.DNG\r\nIMG 1.JPG\tIMG 1.CR3\r\n夏の旅.JPG');
  favOn(page, 'not-loaded');
  assert.equal(page.list.favListText().split('\r\n').length, 3, 'a favourite without a loaded photo gives no line');

  // The text read back on a fresh page marks the same photos in the same order.
  const text = page.list.favListText();
  const again = openPage();
  again.loadEntries(fileEntries(['other.jpg', '夏の旅.JPG', 'RAWONLY.DNG', 'RAWONLY.NEF', 'IMG 1.JPG', 'IMG 1.CR3']), 'Trip');
  assert.deepEqual(plain(again.list.applyFavListText(text)), { restored: 3, already: 0 });
  assert.deepEqual(again.keys('picked'), ['img 1', 'rawonly', '夏の旅'], 'marked in list order');
});

test('the list text leaves out photos whose names hold TAB, CR or LF: read back, they mark no other photo', () => {
  const names = ['a.jpg', 'b.jpg', 'a\tb.jpg', 'a\tb.cr3', 'c.jpg', 'd.jpg', 'c\nd.jpg', 'e\r.jpg', 'e.jpg', 'keep.jpg'];
  const page = openPage();
  page.loadEntries(fileEntries(names), 'Trip');
  for (const key of ['a\tb', 'c\nd', 'e\r', 'keep']) favOn(page, key);
  const text = page.list.favListText();
  assert.equal(text, 'keep.jpg');
  assert.equal(page.list.favListLeftOut, 3);

  const again = openPage();
  again.loadEntries(fileEntries(names), 'Trip');
  again.list.applyFavListText(text);
  assert.deepEqual(again.keys('picked'), ['keep']);
});

test('desktop: an auto-save that leaves photos out names how many, once for each new count', async () => {
  const host = fakeHost({ dirs: { '/p': ['a\tb.jpg', 'c\nd.jpg', 'e.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  const save = async (step) => {
    step();
    page.fakes.clock.advance(400);
    await spin();
    return page.el('toast').textContent;
  };
  assert.equal(await save(() => favOn(page, 'a\tb')), '改行やタブを含む名前の写真1件は一覧に保存できませんでした');
  assert.equal(host.texts[`/p/${LIST}`], '');
  page.module('i18n/toast').toast('');
  assert.equal(await save(() => favOn(page, 'e')), '', 'the same count is not named again');
  assert.equal(await save(() => favOn(page, 'c\nd')), '改行やタブを含む名前の写真2件は一覧に保存できませんでした');
  assert.equal(host.texts[`/p/${LIST}`], 'e.jpg');
});

test('the list file among given files: the new name in any case, the old name exactly', () => {
  const { findFavListFile } = openPage().module('marks/list-file');
  const pick = (names) => {
    const found = findFavListFile(names.map((name) => ({ name })));
    return found ? found.name : null;
  };
  assert.equal(pick(['a.jpg', OLD_LIST, 'KIVRANA-FAVORITES.TXT']), 'KIVRANA-FAVORITES.TXT');
  assert.equal(pick(['Kivrana-Favorites.txt', LIST]), LIST, 'the exact name first');
  assert.equal(pick(['a.jpg', OLD_LIST]), OLD_LIST);
  assert.equal(pick(['お気に入り一覧.TXT', 'notes.txt']), null);
  assert.equal(pick([]), null);
});

test('desktop: the old name is read only when the new one is absent, and never written', async () => {
  const host = fakeHost({
    dirs: { '/both': ['a.jpg', 'b.jpg'], '/old': ['a.jpg', 'b.jpg'] },
    texts: { [`/both/${LIST}`]: 'a.jpg', [`/both/${OLD_LIST}`]: 'b.jpg', [`/old/${OLD_LIST}`]: 'b.jpg' },
  });
  const page = openDesktop(host);
  await openFolder(page, '/both');
  assert.deepEqual(page.keys('picked'), ['a']);
  await openFolder(page, '/old');
  assert.deepEqual(page.keys('picked'), ['a', 'b'], 'a from the ledger, b from the old name');
  assert.equal(host.writes.length, 0, 'reading writes nothing');
  favOff(page, 'a');
  page.fakes.clock.advance(400);
  await spin();
  assert.deepEqual(host.writes.map((w) => [w.path, w.text]), [[`/old/${LIST}`, 'b.jpg']]);
  assert.equal(host.texts[`/old/${OLD_LIST}`], 'b.jpg', 'the old file stays');
});

test('desktop: five quick changes write once, 400 ms after the last; the last un-mark leaves an empty file', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg', 'b.jpg', 'c.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  for (const step of [() => favOn(page, 'a'), () => favOn(page, 'b'), () => favOn(page, 'c'), () => favOff(page, 'b'), () => favOn(page, 'b')]) {
    step();
    page.fakes.clock.advance(399);
  }
  await spin();
  assert.equal(host.writes.length, 0);
  page.fakes.clock.advance(1);
  await spin();
  assert.deepEqual(host.writes.map((w) => w.text), ['a.jpg\r\nc.jpg\r\nb.jpg']);

  for (const key of ['a', 'b', 'c']) favOff(page, key);
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(host.texts[`/p/${LIST}`], '', 'empty, not removed');
});

test('marking at a steady pace: every mark is on disk within 2 s of being made, while the marks keep coming', async () => {
  const MAX_WAIT = 2000;
  const RUN = 6000;
  for (const pace of [250, 300, 350, 399]) {
    const names = Array.from({ length: Math.ceil(RUN / pace) }, (_, i) => `p${i}.jpg`);
    const host = fakeHost({ dirs: { '/p': names } });
    const page = openDesktop(host);
    await openFolder(page, '/p');
    const onDisk = () => host.texts[`/p/${LIST}`] || '';
    for (let i = 0, now = 0; now < RUN; i += 1) {
      favOn(page, `p${i}`);
      page.fakes.clock.advance(pace);
      now += pace;
      await spin();
      const due = names.slice(0, i + 1).filter((_, made) => made * pace + MAX_WAIT <= now);
      const missing = due.filter((name) => !onDisk().split('\r\n').includes(name));
      assert.deepEqual(missing, [], `pace ${pace} ms, at ${now} ms`);
    }
    assert.ok(host.writes.length <= RUN / MAX_WAIT + 1, `pace ${pace} ms: ${host.writes.length} writes, coalesced`);
    page.fakes.clock.advance(400);
    await spin();
    assert.equal(onDisk().split('\r\n').length, names.length, `pace ${pace} ms: the pause writes the rest`);
  }
});

test('an import marks without writing; the next change rewrites and drops photos not in the folder', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg', 'b.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  const input = page.el('favListInput');
  page.wireMarks();
  const choose = async (file) => {
    input.files = file ? [file] : [];
    input.value = 'C:\\fakepath\\list.txt';
    await input.listeners.change[0]({ target: input });
  };
  await choose({ name: 'list.txt', text: async () => 'a.jpg\r\nghost.jpg' });
  assert.equal(page.el('toast').textContent, '📥 一覧からお気に入りを復元しました：1件を登録');
  assert.equal(input.value, '', 'the same file can be chosen again');
  await choose({ name: 'list.txt', text: async () => 'A.CR3\nb' });
  assert.equal(page.el('toast').textContent, '📥 一覧からお気に入りを復元しました：1件を登録（登録済み 1件）');
  await choose({ name: 'list.txt', text: async () => 'nobody.jpg' });
  assert.equal(page.el('toast').textContent, '一覧に一致する写真がありませんでした');
  assert.equal(page.el('toast').className, 'toast show err');
  await choose({ name: 'list.txt', text: async () => { throw new Error('gone'); } });
  assert.equal(page.el('toast').textContent, '一覧ファイルを読み込めませんでした');
  await choose(null);
  page.fakes.clock.advance(1000);
  await spin();
  assert.equal(host.writes.length, 0, 'an import never rewrites the file');

  favOff(page, 'b');
  page.fakes.clock.advance(400);
  await spin();
  assert.deepEqual(host.writes.map((w) => w.text), ['a.jpg'], 'ghost is gone from the file');
});

test('import before any photo is refused with a message', () => {
  const page = openPage();
  page.wireMarks();
  let opened = 0;
  page.el('favListInput').click = () => { opened += 1; };
  page.el('btnImportList').listeners.click[0]();
  assert.equal(page.el('toast').textContent, '先に写真を開いてから、一覧（.txt）を読み込んでください');
  assert.equal(opened, 0);
});

test('a list naming photos still to come marks them as a staged load reads them, without a toast', async () => {
  const names = Array.from({ length: 12 }, (_, i) => `p${String(i + 1).padStart(2, '0')}.jpg`);
  const host = fakeHost({ dirs: { '/p': names }, texts: { [`/p/${LIST}`]: 'p12.jpg\r\np01.jpg' } });
  const page = openDesktop(host);
  const toasts = [];
  page.run('toast = ((show) => (msg, err) => { globalThis.toasts.push(msg); show(msg, err); })(toast)');
  page.context.toasts = toasts;
  await openFolder(page, '/p');
  assert.deepEqual(page.keys('picked'), ['p01', 'p12']);
  assert.equal(toasts.some((t) => t.includes('自動で復元')), false, 'the pre-load marked them already');
});

test('while a staged load is still reading, a save keeps the lines of listed photos not read yet', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg', 'b.jpg'] }, texts: { [`/p/${LIST}`]: 'a.jpg\r\nz.JPG\tz.CR3' } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  // The state a staged load is in after its first show: z is listed but not read yet.
  page.module('library/background').byteLoad.active = true;
  favOn(page, 'b');
  assert.equal(page.list.favListText(), 'a.jpg\r\nb.jpg\r\nz.JPG\tz.CR3');
  page.module('library/background').byteLoad.active = false;
  assert.equal(page.list.favListText(), 'a.jpg\r\nb.jpg', 'after the last file only loaded favourites count');
});

test('a change made before another folder opens is written into its own folder at once', async () => {
  const host = fakeHost({ dirs: { '/a': ['x.jpg'], '/b': ['y.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/a');
  favOn(page, 'x');
  page.fakes.clock.advance(100);
  const opening = page.run("desktopLoadFolder('/b')");
  await spin();
  assert.deepEqual(host.writes.map((w) => [w.path, w.text]), [[`/a/${LIST}`, 'x.jpg']], 'flushed before the delay ran out');
  await opening;
  page.fakes.clock.advance(1000);
  await spin();
  assert.equal(host.writes.length, 1, 'nothing more, and nothing into /b');
});

test('a mark made while a new folder is opening never writes the old favourites into the new folder', async () => {
  const host = fakeHost({ dirs: { '/a': ['x.jpg', 'w.jpg'], '/b': ['y.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/a');
  // The new folder's list file is slow to read: rootPath names /b while /a's photos are shown.
  const listing = deferred();
  const exists = host.fs.exists;
  host.fs.exists = async (p) => { await listing.promise; return exists(p); };
  const opening = page.run("desktopLoadFolder('/b')");
  await spin();
  assert.equal(page.source.rootPath, '/b');
  favOn(page, 'x');
  page.fakes.clock.advance(400);
  await spin();
  assert.deepEqual(host.writes, [], 'the old photos are not the new folder\'s');
  listing.resolve();
  await opening;
  await spin();
  favOn(page, 'y');
  page.fakes.clock.advance(400);
  await spin();
  assert.deepEqual(host.writes.map((w) => [w.path, w.text]), [[`/b/${LIST}`, 'y.jpg']]);
});

test('saves are serialised: a later save starts after the earlier one ends and its text is what stays', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg', 'b.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  host.hold = true;
  favOn(page, 'a');
  page.fakes.clock.advance(400);
  await spin();
  favOn(page, 'b');
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(host.writes.length, 1, 'the second write waits for the first');
  host.writes[0].done.resolve();
  await spin();
  assert.equal(host.writes.length, 2);
  host.writes[1].done.resolve();
  await spin();
  assert.equal(host.texts[`/p/${LIST}`], 'a.jpg\r\nb.jpg');
});

test('a save that falls due while marks keep coming waits for the write before it', async () => {
  const names = Array.from({ length: 18 }, (_, i) => `p${i}.jpg`);
  const host = fakeHost({ dirs: { '/p': names } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  host.hold = true;
  for (let i = 0; i < names.length; i += 1) {
    favOn(page, `p${i}`);
    page.fakes.clock.advance(250);
    await spin();
  }
  assert.equal(host.writes.length, 1, 'the second save is queued behind the running write');
  assert.equal(host.writes[0].text, names.slice(0, 8).join('\r\n'), 'the first save, 2 s after the first mark');
  host.writes[0].done.resolve();
  await spin();
  assert.equal(host.writes.length, 2);
  assert.equal(host.writes[1].text, names.slice(0, 16).join('\r\n'), 'the second save, 2 s after the first mark it did not hold');
  host.writes[1].done.resolve();
  await spin();
  assert.equal(host.texts[`/p/${LIST}`], names.slice(0, 16).join('\r\n'));
});

test('a failed automatic write shows the error toast and the next change tries again', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg'] }, texts: { [`/p/${LIST}`]: '' } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  host.failWrites = true;
  favOn(page, 'a');
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(page.el('toast').textContent, 'お気に入り一覧を保存できませんでした');
  assert.equal(page.el('toast').className, 'toast show err');
  assert.equal(host.texts[`/p/${LIST}`], '', 'the old file stays');
  host.failWrites = false;
  favOff(page, 'a');
  favOn(page, 'a');
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(host.texts[`/p/${LIST}`], 'a.jpg');
});

test('no automatic save where the folder cannot be written, nor while a list is applied', async () => {
  const page = openPage();
  page.loadEntries(fileEntries(['a.jpg']), 'Files');
  favOn(page, 'a');
  assert.equal(page.get('favSaveTimer'), null, 'given files: nothing to write into');

  const host = fakeHost({ dirs: { '/p': ['a.jpg'] } });
  delete host.fs.writeTextFile;
  const desk = openDesktop(host);
  await openFolder(desk, '/p');
  assert.equal(desk.list.favFolderWritable(), false, 'a host that cannot write text');
  favOn(desk, 'a');
  assert.equal(desk.get('favSaveTimer'), null);
});

// ---- Browser build: a folder handle of the folder-access facility ------------------

/** A folder handle over a name -> text map; write streams commit on close, abort keeps the old file. */
function fakeDirHandle(files = {}, { failWrite = false } = {}) {
  const aborted = [];
  const fileHandle = (name) => ({
    kind: 'file',
    name,
    getFile: async () => ({ name, text: async () => files[name] }),
    createWritable: async () => {
      let pending = '';
      return {
        write: async (blob) => {
          if (failWrite) throw new Error('disk full');
          pending += await blob.text();
        },
        close: async () => { files[name] = pending; },
        abort: async () => { pending = ''; aborted.push(name); },
      };
    },
  });
  return {
    files,
    aborted,
    name: 'Trip',
    getFileHandle: async (name, opts = {}) => {
      if (!(name in files)) {
        if (!opts.create) throw Object.assign(new Error('absent'), { name: 'NotFoundError' });
        files[name] = '';
      }
      return fileHandle(name);
    },
  };
}

function openBrowserFolder(page, handle, photoNames) {
  page.source.setRoot(handle, true, null);
  page.loadEntries(fileEntries(photoNames), handle.name);
  return page.list.autoLoadFavListFromFolder();
}

test('browser folder: pre-load and re-apply read the new name first; saves go through a write stream', async () => {
  const handle = fakeDirHandle({ [LIST]: 'b.jpg', [OLD_LIST]: 'a.jpg' });
  const page = openPage();
  page.source.setRoot(handle, true, null);
  await page.list.preloadFavListFromFolder();
  assert.deepEqual(page.keys('favPreloadNames'), ['b']);
  await openBrowserFolder(page, handle, ['a.jpg', 'b.jpg', 'c.jpg']);
  assert.deepEqual(page.keys('picked'), ['b']);
  favOn(page, 'c');
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(handle.files[LIST], 'b.jpg\r\nc.jpg');
  assert.equal(handle.files[OLD_LIST], 'a.jpg');
});

test('browser folder: the re-apply toasts only photos the pre-load did not reach', async () => {
  const handle = fakeDirHandle({ [OLD_LIST]: 'a.jpg\nb.jpg' });
  const page = openPage();
  page.run('pickedNames.set("a", true)');
  await openBrowserFolder(page, handle, ['a.jpg', 'b.jpg']);
  assert.equal(page.el('toast').textContent, `📥 フォルダの「${OLD_LIST}」からお気に入りを自動で復元しました：1件`);
});

test('browser folder: a failed write keeps the old file and shows the error toast', async () => {
  const handle = fakeDirHandle({ [LIST]: 'a.jpg' }, { failWrite: true });
  const page = openPage();
  await openBrowserFolder(page, handle, ['a.jpg', 'b.jpg']);
  favOn(page, 'b');
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(handle.files[LIST], 'a.jpg');
  assert.deepEqual(handle.aborted, [LIST], 'the unfinished stream is dropped');
  assert.equal(page.el('toast').textContent, 'お気に入り一覧を保存できませんでした');
});

test('the manual save writes into the folder, else offers a download; nothing without favourites', async () => {
  const handle = fakeDirHandle({});
  const page = openPage();
  page.wireMarks();
  const save = () => page.el('btnDownloadList').listeners.click[0]();
  await save();
  assert.equal(page.el('toast').textContent, 'お気に入りがまだありません');

  await openBrowserFolder(page, handle, ['a.jpg']);
  favOn(page, 'a');
  await save();
  assert.equal(handle.files[LIST], 'a.jpg');
  assert.equal(page.el('toast').textContent,
    `💾 「Trip」フォルダ直下の「${LIST}」へ保存しました（1件）。次にこのフォルダを開くと自動で復元されます`);

  const downloads = [];
  page.context.URL = { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} };
  page.fakes.document.createElement = () => ({ click() { downloads.push(this.download); }, remove() {} });
  page.fakes.document.body.appendChild = () => {};
  page.source.setRootWritable(false);
  await save();
  assert.deepEqual(downloads, [LIST]);
  assert.equal(page.el('toast').textContent, '💾 一覧を .txt で保存しました（1件）');
});

test('desktop: where the folder cannot be written, the manual save asks the host where to save; no success without a file', async () => {
  const host = fakeHost({ dirs: { '/ro': ['a.jpg'] } });
  host.failWrites = true;
  const asked = [];
  let answer = async () => '/home/u/Downloads/kivrana-favorites.txt';
  host.dialog = { saveText: (text, options) => { asked.push([text, plain(options)]); return answer(); } };
  const page = openDesktop(host);
  await openFolder(page, '/ro');
  page.wireMarks();
  favOn(page, 'a');
  const save = async () => {
    page.module('i18n/toast').toast('');
    await page.el('btnDownloadList').listeners.click[0]();
    return [page.el('toast').textContent, page.el('toast').className];
  };
  const [saved] = await save();
  assert.equal(saved, '💾 一覧を .txt で保存しました（1件）');
  assert.deepEqual(asked, [['a.jpg', { defaultName: LIST, title: '一覧を .txt で保存' }]]);
  assert.equal(host.texts[`/ro/${LIST}`], undefined);

  answer = async () => null;
  assert.equal((await save())[0], '', 'cancelled: nothing is said');
  answer = async () => { throw new Error('dialog.saveText: permission denied: /home/u/Downloads/kivrana-favorites.txt'); };
  assert.deepEqual(await save(), ['お気に入り一覧を保存できませんでした', 'toast show err']);
  delete host.dialog;
  assert.deepEqual(await save(), ['お気に入り一覧を保存できませんでした', 'toast show err'], 'no save dialog: no download either');
});

test('dropped files with a list file: marks come from the pre-load, found in any letter case', async () => {
  const page = openPage();
  const files = [
    { name: 'a.jpg', size: 1 },
    { name: 'b.jpg', size: 1 },
    { name: 'KIVRANA-FAVORITES.TXT', size: 5, text: async () => 'b.jpg' },
  ];
  page.context.dropped = files;
  await page.run("openGivenFiles(dropped, 'ドロップしたファイル')");
  await spin();
  assert.deepEqual(page.keys('picked'), ['b']);
  assert.equal(page.el('toast').textContent, '2枚を読み込みました（RAWペアはJPG表示に集約）', 'no restore toast');
  assert.equal(page.get('favSaveTimer'), null, 'dropped files are no folder to write into');
});

test('a re-apply whose opening was replaced meanwhile applies nothing', async () => {
  const host = fakeHost({ dirs: { '/a': ['x.jpg'], '/b': ['x.jpg'] }, texts: { [`/a/${LIST}`]: 'x.jpg' } });
  const page = openDesktop(host);
  page.source.setRoot(null, false, '/a');
  page.loadEntries(fileEntries(['x.jpg']), 'a');
  const late = page.list.autoLoadFavListFromFolder();
  page.source.endStagedLoad();
  await late;
  assert.deepEqual(page.keys('picked'), []);
});

test('a change inside the save delay is written when the page goes away', async () => {
  const host = fakeHost({ dirs: { '/p': ['a.jpg'] } });
  const page = openDesktop(host);
  await openFolder(page, '/p');
  page.wireMarks();
  favOn(page, 'a');
  page.fakes.window.dispatch('pagehide', {});
  await spin();
  assert.deepEqual(host.writes.map((w) => w.text), ['a.jpg']);
  page.fakes.clock.advance(400);
  await spin();
  assert.equal(host.writes.length, 1, 'the timer was consumed by the flush');
});
