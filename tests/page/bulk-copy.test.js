'use strict';
// The bulk copy: the subfolder name rules, the files of each kind, the copy
// counts and messages over a fake host, the copy's list fixed at its start,
// the name list and batch files as downloads, the progress block and the
// notices for each way of opening.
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

/** A host whose copies are recorded; failing names a source path that fails, hold keeps copies pending. */
function fakeHost() {
  const host = {
    copies: [],
    made: [],
    failing: new Set(),
    held: null,
    fs: {
      mkdir: async (p, options) => { host.made.push([p, options]); },
      copyFile: async (from, to) => {
        if (host.held) await host.held.promise;
        if (host.failing.has(from)) throw new Error('denied');
        host.copies.push([from, to]);
      },
      writeTextFile: async () => { throw new Error('nothing may be written into the folder'); },
    },
  };
  return host;
}

function openPage(globals = {}) {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, { Blob, URL, ...globals });
  page.context.downloads = [];
  page.run('offerDownload = (name, text) => { downloads.push({ name, text }); }');
  const el = (id) => page.fakes.document.getElementById(id);
  const click = (id) => el(id).listeners.click[0]({ target: el(id) });
  const copy = page.module('marks/bulk-copy');
  copy.wireBulkCopy();
  const { loadEntries } = page.module('sources/replace-source');
  const source = page.module('library/opened-source');
  /** Opens the entries as the given folder: a handle, a path or neither. */
  const open = (entries, handle = null, writable = false, path = null) => {
    source.setRoot(handle, writable, path);
    loadEntries(entries, 'Shoot');
  };
  return { ...page, el, click, downloads: () => plain(page.context.downloads), copy, open, loadEntries,
    sets: page.module('marks/sets'), plan: page.module('marks/copy-plan'), batch: page.module('marks/batch-files'),
    batchText: page.module('marks/batch-text'), ops: () => plain(page.module('core/log').opLog) };
}

/** Loads photos from names; in the desktop build each file has its path in dir. */
function load(page, names, dir = null) {
  const list = names.map((name) => ({ file: { name, size: 1 }, path: dir ? `${dir}/${name}` : undefined, relPath: name }));
  page.open(list, null, false, dir);
}
const favourites = (page, keys) => { for (const key of keys) page.sets.favSet(key, true); };

const SHOOT = ['A.JPG', 'A.CR3', 'B.NEF', 'C.JPG'];

test('the subfolder name: trimmed, the default when blank, refused where it would not name a folder below', () => {
  const page = openPage();
  const parts = page.plan.subfolderParts;
  const cases = [
    // accepted, nested levels by either separator
    ['セレクト', ['セレクト']],
    ['2026 夏 (best) & co.', null],
    ['2026 夏 (best) & co', ['2026 夏 (best) & co']],
    ['a/b\\c', ['a', 'b', 'c']],
    ["it's 100%", ["it's 100%"]],
    ['.hidden', ['.hidden']],
    ['CONSOLE', ['CONSOLE']],
    // empty levels, dot levels, bad ends
    ['a//b', null], ['a/', null], ['.', null], ['..', null], ['a/../b', null], ['a/./b', null],
    ['name.', null], ['name ', null], ['a /b', null],
    // drive, UNC and leading-separator forms
    ['C:', null], ['C:\\x', null], ['\\\\server\\share', null], ['/tmp', null], ['\\x', null],
    // characters no folder name may hold
    ...['<', '>', ':', '"', '|', '?', '*', '\t', '\n', '\u0000', '\u001f', '\u007f'].map((ch) => [`a${ch}b`, null]),
    // device names, also with an extension, in any level and case
    ['CON', null], ['nul', null], ['Com1', null], ['LPT9', null], ['aux.txt', null], ['x/PRN', null],
  ];
  for (const [name, want] of cases) assert.deepEqual(plain(parts(name)), want, JSON.stringify(name));

  const take = () => page.plan.takeSubfolderName();
  for (const [typed, want] of [['  夏 ', '夏'], ['', 'セレクト'], ['\u3000 \t', 'セレクト']]) {
    page.el('bulkFolderInput').value = typed;
    assert.equal(take(), want, JSON.stringify(typed));
    assert.equal(page.plan.lastBulkFolder, want);
  }
});

test('a photo\'s files for each kind: the JPEG first, then its RAW files in order', () => {
  const page = openPage();
  page.loadEntries([
    { file: { name: 'P.JPG', size: 1 }, relPath: 'sub\\P.JPG' },
    { file: { name: 'P.CR3', size: 1 } },
    { file: { name: 'P.DNG', size: 1 }, relPath: 'raw\\P.DNG' },
    { file: { name: 'R.NEF', size: 1 } },
  ], 'Shoot');
  const { itemByKey } = page.module('library/records');
  const files = (key, type) => plain(page.plan.bulkFilesFor(itemByKey(key), type).map((f) => [f.name, f.rel]));
  assert.deepEqual(files('p', 'jpg'), [['P.JPG', 'sub\\P.JPG']]);
  assert.deepEqual(files('p', 'raw'), [['P.CR3', 'P.CR3'], ['P.DNG', 'raw\\P.DNG']]);
  assert.deepEqual(files('p', 'both'), [['P.JPG', 'sub\\P.JPG'], ['P.CR3', 'P.CR3'], ['P.DNG', 'raw\\P.DNG']]);
  assert.deepEqual(files('r', 'jpg'), []);
  assert.deepEqual(files('r', 'both'), [['R.NEF', 'R.NEF']]);
  assert.deepEqual(['jpg', 'raw', 'both'].map(page.plan.bulkTypeLabel), ['JPGのみ', 'RAWのみ', '両方']);
});

test('desktop copy: counts, skipped and failed files, the destination, and the closing message', async () => {
  const host = fakeHost();
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  favourites(page, ['b', 'a', 'c']);

  // "JPGのみ": the RAW-only favourite is skipped and named.
  page.click('btnBulkCopy');
  assert.equal(page.el('bulkModal').hidden, false);
  assert.equal(page.el('btnBulkRun').textContent, 'コピーする');
  assert.equal(page.el('btnBulkBatch').hidden, true);
  page.click('bulkTypeJpg');
  assert.deepEqual(['bulkTypeJpg', 'bulkTypeRaw', 'bulkTypeBoth'].map((id) => page.el(id).classList.contains('active')),
    [true, false, false]);
  page.el('bulkFolderInput').value = ' 選抜/2026 ';
  await page.copy.runBulkCopy();
  assert.deepEqual(plain(host.made), [['/shots/選抜/2026', { recursive: true }]]);
  assert.deepEqual(host.copies, [['/shots/A.JPG', '/shots/選抜/2026/A.JPG'], ['/shots/C.JPG', '/shots/選抜/2026/C.JPG']]);
  const jpgOnly = '📦 2枚・2ファイルを「選抜/2026」へコピーしました（選んだ種類のファイルがない 1 件は対象外）';
  assert.equal(page.el('bulkResult').textContent, jpgOnly);
  assert.equal(page.el('bulkProgressText').textContent, '2 / 2 件');
  assert.equal(page.el('bulkProgressName').textContent, '完了：2枚・2ファイル');
  assert.equal(page.el('bulkModal').hidden, false, 'the dialog waits before it closes');
  page.fakes.clock.advance(900);
  assert.equal(page.el('bulkModal').hidden, true);
  assert.equal(page.el('toast').textContent, jpgOnly);

  // "両方" again on reopening, with the last name; only the RAW of the JPEG+RAW photo fails.
  host.copies.length = 0;
  host.failing.add('/shots/A.CR3');
  page.click('btnBulkCopy');
  assert.equal(page.el('bulkFolderInput').value, '選抜/2026');
  assert.equal(page.el('bulkTypeBoth').classList.contains('active'), true);
  await page.copy.runBulkCopy();
  assert.deepEqual(host.copies.map(([from]) => from), ['/shots/B.NEF', '/shots/A.JPG', '/shots/C.JPG']);
  assert.equal(page.el('bulkResult').textContent, '📦 2枚・3ファイルを「選抜/2026」へコピーしました／ 1 ファイル失敗');
  assert.match(page.ops().at(-1), /お気に入り一括コピー完了：2枚・3ファイル／失敗 1ファイル$/);
  assert.equal(page.el('btnBulkRun').disabled, false);
});

test('desktop copy: a refused name copies nothing; no file of the kind keeps the dialog open', async () => {
  const host = fakeHost();
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  favourites(page, ['b']);
  page.click('btnBulkCopy');
  for (const name of ['..', 'a/../../etc', 'CON', 'x:y']) {
    page.el('bulkFolderInput').value = name;
    await page.copy.runBulkCopy();
    assert.match(page.el('bulkResult').textContent, /^コピー先フォルダ名「.*」は使えません。/, name);
  }
  assert.deepEqual([host.made, host.copies], [[], []]);

  page.el('bulkFolderInput').value = '';
  page.click('bulkTypeJpg');
  await page.copy.runBulkCopy();
  assert.equal(page.el('toast').textContent, '選んだ種類（JPGのみ）のファイルがお気に入りにありませんでした');
  assert.equal(page.el('toast').className, 'toast show err');
  page.fakes.clock.advance(2000);
  assert.equal(page.el('bulkModal').hidden, false);
  assert.equal(page.el('bulkProgressName').textContent, '完了：対象ファイルがありませんでした');
});

test('the destination folder\'s name stands as it is in every language; only the fixed pieces are translated', async () => {
  const host = fakeHost();
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  favourites(page, ['a']);
  page.module('i18n/translate').setUiLang('en');
  page.click('btnBulkCopy');
  page.click('bulkTypeJpg');
  page.el('bulkFolderInput').value = '点';
  await page.copy.runBulkCopy();
  const result = page.el('bulkResult').textContent;
  assert.ok(result.includes('点') && !result.includes(' points'), result);
  assert.ok(!/[ぁ-んァ-ン]/.test(result), `the fixed pieces in English: ${result}`);
  page.fakes.clock.advance(900);
  assert.equal(page.el('toast').textContent, result);
});

test('a copy keeps its kind, files and destination through a reopened dialog and another opening', async () => {
  const host = fakeHost();
  host.held = deferred();
  const page = openPage({ __HOST__: host });
  load(page, SHOOT, '/shots');
  favourites(page, ['a']);
  page.click('btnBulkCopy');
  page.click('bulkTypeRaw');
  const running = page.copy.runBulkCopy();
  await spin();
  assert.equal(page.el('btnBulkRun').disabled, true);
  assert.equal(page.el('btnBulkRun').textContent, 'コピー中…');

  // Closed and opened again: the running copy shows as it stands.
  page.click('btnBulkCancel');
  page.click('btnBulkCopy');
  assert.equal(page.el('bulkModal').hidden, false);
  assert.equal(page.el('bulkProgress').hidden, false);
  assert.equal(page.el('bulkProgressText').textContent, '0 / 1 件');
  assert.equal(page.el('bulkTypeRaw').classList.contains('active'), true);
  await page.copy.runBulkCopy();

  // Another folder with a photo of the same name opens mid-copy.
  page.click('bulkTypeBoth');
  load(page, ['A.JPG', 'A.CR3', 'A.NEF'], '/other');
  page.sets.favSet('a', true);
  host.held.resolve();
  await running;
  assert.deepEqual(host.copies, [['/shots/A.CR3', '/shots/セレクト/A.CR3']]);
  assert.equal(page.el('bulkResult').textContent, '📦 1枚・1ファイルを「セレクト」へコピーしました');
});

test('where the folder cannot be written: the name list and the copy batch go out as downloads', async () => {
  const page = openPage();
  load(page, [...SHOOT, 'D "x".JPG']);
  favourites(page, ['a', 'b', 'd "x"']);
  page.click('btnBulkCopy');
  assert.equal(page.el('btnBulkRun').textContent, '一覧を書き出す');
  assert.equal(page.el('btnBulkBatch').hidden, false);
  assert.equal(page.el('bulkNotice').hidden, false);
  assert.match(page.el('bulkNotice').textContent, /^この開き方ではフォルダへ直接コピーできません。/);

  page.click('bulkTypeJpg');
  page.el('bulkFolderInput').value = 'best & 100%';
  page.click('btnBulkBatch');
  await spin();
  const [batch] = page.downloads();
  assert.equal(batch.name, 'kivrana-favorites-copy.bat');
  assert.equal(batch.text, page.batchText.buildCopyBatch('best & 100%', ['A.JPG']), 'the name with a quote is left out');
  assert.equal(page.el('bulkResult').textContent, '「kivrana-favorites-copy.bat」を書き出しました。ダウンロードしたバッチファイルを写真フォルダに置いて、ダブルクリックで実行してください。'
    + '（" * ? \\ や制御文字を含む名前の 1 ファイルは、バッチに入れられないため除いています）');
  assert.equal(page.el('toast').textContent, 'バッチファイルを書き出しました（対象 1 ファイル）');
  assert.equal(page.el('bulkModal').hidden, false);

  await page.copy.runBulkCopy();
  assert.deepEqual(page.downloads()[1], { name: 'kivrana-favorites.txt', text: 'A.JPG\r\nD "x".JPG' });
  assert.equal(page.el('toast').textContent, 'この環境では直接コピーできないため、ファイル名一覧（2件）を書き出しました');
  assert.equal(page.el('bulkModal').hidden, true);

  // Nothing of the kind: a message in the dialog, nothing written.
  page.sets.favSet('a', false);
  page.sets.favSet('d "x"', false);
  page.click('btnBulkCopy');
  page.click('bulkTypeJpg');
  await page.copy.runBulkCopy();
  await page.batch.exportCopyBatch();
  assert.equal(page.el('bulkResult').textContent, '選んだ種類（JPGのみ）のファイルが、お気に入りにはありません。');
  assert.equal(page.downloads().length, 2);
});

test('the name list leaves out names holding a line break, which would read back as two names', async () => {
  const page = openPage();
  load(page, ['A.JPG', 'A\nB.JPG', 'C\r.CR3']);
  favourites(page, ['a', 'a\nb', 'c\r']);
  page.click('btnBulkCopy');
  await page.copy.runBulkCopy();
  assert.deepEqual(page.downloads(), [{ name: 'kivrana-favorites.txt', text: 'A.JPG' }]);
  assert.equal(page.el('toast').textContent, 'この環境では直接コピーできないため、ファイル名一覧（1件）を書き出しました'
    + '（改行を含む名前の 2 ファイルは、一覧に入れられないため除いています）');

  page.sets.favSet('a', false);
  page.click('btnBulkCopy');
  await page.copy.runBulkCopy();
  assert.equal(page.downloads().length, 1);
  assert.equal(page.el('bulkResult').textContent, '選んだ種類（両方）のファイルが、お気に入りにはありません。'
    + '（改行を含む名前の 2 ファイルは、一覧に入れられないため除いています）');
});

test('desktop photos opened as files: the name list is a download, never the folder\'s list file', async () => {
  const host = fakeHost();
  const page = openPage({ __HOST__: host });
  load(page, SHOOT);
  favourites(page, ['a']);
  assert.equal(page.el('copyNotice').hidden, false);
  assert.match(page.el('copyNotice').textContent, /^ファイルから開いたため/);
  page.click('btnBulkCopy');
  assert.equal(page.el('btnBulkBatch').hidden, true, 'no batch in the desktop build');
  await page.copy.runBulkCopy();
  assert.deepEqual(page.downloads(), [{ name: 'kivrana-favorites.txt', text: 'A.JPG\r\nA.CR3' }]);

  // A save the user cancels or that fails leaves the dialog open; a failure says so.
  for (const [mode, toastText] of [['cancelled', null], ['failed', '「kivrana-favorites.txt」を書き出せませんでした']]) {
    page.run(`offerDownload = async () => ({ mode: '${mode}' })`);
    page.el('toast').textContent = '';
    page.click('btnBulkCopy');
    await page.copy.runBulkCopy();
    assert.equal(page.el('bulkModal').hidden, false, mode);
    assert.equal(page.el('toast').textContent, toastText || '', mode);
    assert.doesNotMatch(page.ops().at(-1), /一覧書き出し/, mode);
  }
});

test('the recycle-bin batch of the candidates, in candidate order, as a download', async () => {
  const page = openPage();
  load(page, [...SHOOT, 'E?.JPG']);
  for (const key of ['c', 'e?', 'a']) page.sets.delSet(key, true);
  await page.batch.exportDeleteBatch();
  assert.deepEqual(page.downloads(), [{
    name: 'kivrana-delete-to-trash.bat', text: page.batchText.buildDeleteBatch(['C.JPG', 'A.JPG', 'A.CR3'], 2),
  }]);
  assert.equal(page.el('toast').textContent, 'バッチファイルを書き出しました（対象 3 ファイル）');
  assert.match(page.ops().at(-1), /削除候補バッチ書き出し：2件・3ファイル$/);
  for (const key of ['c', 'e?', 'a']) page.sets.delSet(key, false);
  await page.batch.exportDeleteBatch();
  assert.equal(page.downloads().length, 1, 'no candidates: nothing');
});

test('both batches leave out and count names holding a "\\" that separates no folder of the folder input', async () => {
  // [the file as the file or folder input gives it, carried by the batches]
  const cases = [
    [{ name: 'A.JPG' }, true],
    [{ name: 'B.JPG', webkitRelativePath: 'Trip/day1/B.JPG' }, true],
    [{ name: 'C.JPG', webkitRelativePath: 'Trip/C.JPG' }, true],
    [{ name: '..\\..\\X.JPG' }, false],
    [{ name: 'D\\E.JPG', webkitRelativePath: 'Trip/D\\E.JPG' }, false],
    [{ name: 'F.JPG', webkitRelativePath: 'Trip/day\\2/F.JPG' }, false],
    [{ name: 'G\\.JPG', webkitRelativePath: 'Trip/sub/G\\.JPG' }, false],
    [{ name: 'H*.JPG' }, false],
  ];
  const page = openPage();
  page.context.__files = cases.map(([file]) => ({ size: 1, ...file }));
  page.run("loadEntries(__files.map((file) => ({ file, handle: null, relPath: relFromFile(file) })), 'Shoot')");
  const records = page.module('library/records');
  const keys = plain(records.items.map((it) => it.key));
  favourites(page, keys);
  for (const key of keys) page.sets.delSet(key, true);
  const carried = records.items.filter((it) => cases.find(([file]) => file.name === it.jpg.name)[1]).map((it) => it.jpgRel);
  assert.deepEqual(plain(carried), ['A.JPG', 'day1\\B.JPG', 'C.JPG']);
  const leftOut = '（" * ? \\ や制御文字を含む名前の 5 ファイルは、バッチに入れられないため除いています）';

  page.click('btnBulkCopy');
  await page.batch.exportCopyBatch();
  assert.equal(page.downloads()[0].text, page.batchText.buildCopyBatch('セレクト', carried));
  assert.ok(page.el('bulkResult').textContent.endsWith(leftOut), page.el('bulkResult').textContent);
  await page.batch.exportDeleteBatch();
  assert.equal(page.downloads()[1].text, page.batchText.buildDeleteBatch(carried, 3));
  assert.ok(page.el('delResult').textContent.endsWith(leftOut), page.el('delResult').textContent);
});

test('the progress block: whole percents, an empty total, the reset', () => {
  const page = openPage();
  const read = () => [page.el('bulkProgress').hidden, page.el('bulkProgressBar').style.width,
    page.el('bulkProgressText').textContent, page.el('bulkProgressName').textContent];
  const { setProgress, resetProgress } = page.module('marks/progress');
  setProgress('bulk', 1, 3, 'A.JPG');
  assert.deepEqual(read(), [false, '33%', '1 / 3 件', 'A.JPG']);
  setProgress('bulk', 2, 3);
  assert.deepEqual(read(), [false, '67%', '2 / 3 件', '']);
  setProgress('bulk', 0, 0, 'x');
  assert.deepEqual(read(), [false, '0%', '0 / 0 件', 'x']);
  resetProgress('bulk');
  assert.deepEqual(read(), [true, '0%', '0 / 0 件', '']);
});

test('the dialog stays closed without favourites; the sidebar notice follows the way of opening', () => {
  const page = openPage();
  load(page, SHOOT);
  page.click('btnBulkCopy');
  assert.equal(page.el('bulkModal').hidden, true);
  assert.equal(page.el('toast').textContent, 'お気に入りがまだありません。Insertで登録してください');
  assert.match(page.el('copyNotice').textContent, /^この表示方法（埋め込み表示）では/);
  page.open([{ file: { name: 'A.JPG', size: 1 } }], { name: 'Shoot' }, false);
  assert.match(page.el('copyNotice').textContent, /^フォルダは開けましたが/);
  page.open([{ file: { name: 'A.JPG', size: 1 } }], { name: 'Shoot' }, true);
  assert.equal(page.el('copyNotice').hidden, true);
});
