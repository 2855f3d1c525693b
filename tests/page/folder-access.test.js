'use strict';
// The opened folder's access, one contract for both builds: the same cases run
// against the host's file service by path (desktop build) and against the
// browser's folder handles, each over its fake; then what only one of them does.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');
const { makeFolderHandles, makeHostFs } = require('./folder-fakes');

const page = createPage(['library/host-folder', 'library/handle-folder'], {}, { Blob, URL });
const hostFolder = page.module('library/host-folder').hostFolder;
const handleFolder = page.module('library/handle-folder').handleFolder;
const ROOT = '/photos/Shoot';

/** Whether the promise rejects. */
const fails = (promise) => promise.then(() => false, () => true);

/** Host paths and texts of a tree: {name: text} for files, {name: {...}} for folders. */
function hostTree(tree, dir = ROOT, out = { dirs: [dir], texts: {} }) {
  for (const [name, node] of Object.entries(tree)) {
    if (typeof node === 'string') out.texts[`${dir}/${name}`] = node;
    else hostTree(node, `${dir}/${name}`, out);
  }
  return out;
}

/**
 * What every case works with: the opened folder, the access without a folder,
 * a file of the folder as its listing gave it, what the folder holds at a path
 * below it, and a path whose writes and removals fail.
 */
const RIGS = {
  host(tree) {
    const { dirs, texts } = hostTree(tree);
    const fs = makeHostFs(['/photos', ...dirs], texts);
    const bridge = { fs: fs.api };
    return {
      folder: hostFolder(bridge, ROOT),
      none: hostFolder(bridge, null),
      source: (name) => ({ name, path: `${ROOT}/${name}`, file: null, handle: null }),
      text: (rel) => fs.files.get(`${ROOT}/${rel}`),
      fail: (rel) => fs.failing.add(`${ROOT}/${rel}`),
    };
  },
  handle(tree) {
    const handles = makeFolderHandles(tree);
    return {
      folder: handleFolder(handles.root(), true),
      none: handleFolder(null, false),
      source: (name) => ({ name, path: null, file: new Blob([handles.text(name) || '']), handle: handles.fileHandle(name) }),
      text: handles.text,
      fail: (rel) => handles.failing.add(rel.split('/').pop()),
    };
  },
};

/** [what is shown, the folder's files, what the case does and sees, what it must see] */
const CASES = [
  ['the listing names the files directly in the folder, and each reads under its name',
    { 'a.jpg': 'A', 'notes.txt': 'x', Sel: { 'c.jpg': 'C' } },
    async (r) => {
      const listed = Array.from(await r.folder.list());
      const read = await Promise.all(listed.map((file) => r.folder.read(file)));
      return [listed.map((file) => file.name).sort(), read.map((file) => file && file.size).sort()];
    }, [['a.jpg', 'notes.txt'], [1, 1]]],
  ['a text file is there and reads back', { 'list.txt': 'a.jpg\tb.jpg' },
    async (r) => [await r.folder.exists('list.txt'), await r.folder.readText('list.txt', 100)], [true, 'a.jpg\tb.jpg']],
  ['an absent file is not there and cannot be read', {},
    async (r) => [await r.folder.exists('list.txt'), await fails(r.folder.readText('list.txt', 100))], [false, true]],
  ['a file above the byte limit is refused', { 'list.txt': 'x'.repeat(10) },
    (r) => fails(r.folder.readText('list.txt', 5)), true],
  ['writing creates a file, and writing again replaces it', {},
    async (r) => {
      await r.folder.writeText('list.txt', 'one');
      await r.folder.writeText('list.txt', 'two');
      return r.text('list.txt');
    }, 'two'],
  ['a failed write fails and leaves the old file whole', { 'list.txt': 'old' },
    async (r) => {
      r.fail('list.txt');
      return [await fails(r.folder.writeText('list.txt', 'new')), r.text('list.txt')];
    }, [true, 'old']],
  ['a copy goes into a new subfolder under the name given', { 'a.jpg': 'A' },
    async (r) => {
      const dest = await r.folder.makeFolder(['セレクト']);
      await dest.copy(r.source('a.jpg'), 'a.jpg');
      return [r.text('セレクト/a.jpg'), r.text('a.jpg')];
    }, ['A', 'A']],
  ['a copy into an existing subfolder replaces the file of that name', { 'a.jpg': 'A', Sel: { 'a.jpg': 'old', 'b.jpg': 'B' } },
    async (r) => {
      await (await r.folder.makeFolder(['Sel'])).copy(r.source('a.jpg'), 'a.jpg');
      return [r.text('Sel/a.jpg'), r.text('Sel/b.jpg')];
    }, ['A', 'B']],
  ['a copy that cannot be written fails and leaves the old file', { 'a.jpg': 'A', Sel: { 'a.jpg': 'old' } },
    async (r) => {
      r.fail('Sel/a.jpg');
      const dest = await r.folder.makeFolder(['Sel']);
      return [await fails(dest.copy(r.source('a.jpg'), 'a.jpg')), r.text('Sel/a.jpg')];
    }, [true, 'old']],
  ['removing deletes that file only', { 'a.jpg': 'A', 'b.jpg': 'B' },
    async (r) => {
      await r.folder.remove(r.source('a.jpg'));
      return [r.text('a.jpg'), r.text('b.jpg')];
    }, [undefined, 'B']],
  ['a file already gone counts as removed', { 'b.jpg': 'B' },
    (r) => fails(r.folder.remove(r.source('a.jpg'))), false],
  ['a file that cannot be removed stays, and its removal fails', { 'a.jpg': 'A' },
    async (r) => {
      r.fail('a.jpg');
      return [await fails(r.folder.remove(r.source('a.jpg'))), r.text('a.jpg')];
    }, [true, 'A']],
  ['the opened folder is writable, with no limit, under its name', {},
    (r) => [r.folder.writable, r.folder.limit, r.folder.name], [true, null, 'Shoot']],
  ['the same opening is the same folder; no folder is none', {},
    (r) => [r.folder.sameAs(r.folder), r.folder.sameAs(r.none), r.none.sameAs(r.none), r.folder.sameAs(null)],
    [true, false, false, false]],
  ['each scope is a new one', {}, (r) => r.folder.scope() !== r.folder.scope(), true],
  ['without a folder nothing is there, read, written, copied or removed', { 'a.jpg': 'A' },
    async (r) => [r.none.writable, await fails(r.none.list()), await r.none.exists('a.jpg'), await fails(r.none.readText('a.jpg', 100)),
      await fails(r.none.writeText('list.txt', 'x')), await fails(r.none.makeFolder(['Sel'])),
      await fails(r.none.remove(r.source('a.jpg'))), r.text('a.jpg'), r.text('list.txt')],
    [false, true, false, true, true, true, true, 'A', undefined]],
];

for (const [kind, rig] of Object.entries(RIGS)) {
  test(`the ${kind} folder access keeps the contract`, async () => {
    for (const [title, tree, run, want] of CASES) {
      assert.deepEqual(await run(rig(structuredClone(tree))), want, title);
    }
  });
}

test('host: nested levels are made; a folder that cannot be made shows in the copies into it', async () => {
  const fs = makeHostFs(['/photos', ROOT], { [`${ROOT}/a.jpg`]: 'A' });
  const folder = hostFolder({ fs: fs.api }, ROOT);
  const nested = await folder.makeFolder(['2024', 'セレクト']);
  await nested.copy({ name: 'a.jpg', path: `${ROOT}/a.jpg` }, 'a.jpg');
  assert.equal(fs.files.get(`${ROOT}/2024/セレクト/a.jpg`), 'A');
  fs.failing.add(`${ROOT}/Sel`);
  const unmade = await folder.makeFolder(['Sel']);
  assert.equal(await fails(unmade.copy({ name: 'a.jpg', path: `${ROOT}/a.jpg` }, 'a.jpg')), true);
  assert.equal(await fails(folder.copy({ name: 'x.jpg', path: null }, 'x.jpg')), true, 'a file without a path');
});

test('host: a listed file the host could not read reads as none', async () => {
  const folder = hostFolder({ fs: { readDir: async () => [{ name: 'a.jpg', isDirectory: false, isFile: true }] } }, ROOT);
  const [listed] = await folder.list();
  assert.deepEqual([listed.name, listed.path, await folder.read(listed)], ['a.jpg', `${ROOT}/a.jpg`, null]);
});

test('host: the build and the service decide what the folder allows', async () => {
  const fs = makeHostFs([ROOT], { [`${ROOT}/a.jpg`]: 'A' });
  const cases = [
    ['a folder path', { fs: fs.api }, ROOT, [true, null, 'Shoot']],
    ['photos opened as files', { fs: fs.api }, null, [false, 'desktop-files', '']],
    ['a host that cannot write text', { fs: { ...fs.api, writeTextFile: undefined } }, ROOT, [false, 'desktop-files', 'Shoot']],
    ['the root folder', { fs: fs.api }, '/', [true, null, '/']],
  ];
  for (const [title, bridge, path, want] of cases) {
    const folder = hostFolder(bridge, path);
    assert.deepEqual([folder.writable, folder.limit, folder.name], want, title);
  }
  const reopened = hostFolder({ fs: fs.api }, ROOT);
  assert.equal(reopened.sameAs(hostFolder({ fs: fs.api }, ROOT)), true, 'the same path opened again');
  const noCheck = hostFolder({ fs: { ...fs.api, exists: undefined } }, ROOT);
  assert.equal(await noCheck.exists('missing.txt'), true, 'without the check a file is taken for present');
  assert.equal(await fails(noCheck.remove({ name: 'gone.jpg', path: `${ROOT}/gone.jpg` })), true, '…so a failed removal stands');
});

test('host: a text handed out goes through the save dialog, never as a download', async () => {
  const asked = [];
  const cases = [
    ['saved', async () => '/home/u/list.txt', 'download'],
    ['cancelled', async () => null, 'cancelled'],
    ['refused', async () => { throw new Error('denied'); }, 'failed'],
    ['no dialog', null, 'failed'],
  ];
  for (const [title, saveText, want] of cases) {
    const dialog = saveText ? { saveText: (text, options) => { asked.push([text, { ...options }]); return saveText(); } } : null;
    const result = await hostFolder({ fs: null, dialog }, null).offer('kivrana-favorites.txt', 'a.jpg');
    assert.equal(result.mode, want, title);
  }
  assert.deepEqual(asked[0], ['a.jpg', { defaultName: 'kivrana-favorites.txt', title: '一覧を .txt で保存' }]);
});

test('handle: one level only; a read-only or missing handle says why it cannot write', async () => {
  const handles = makeFolderHandles({ 'a.jpg': 'A' });
  const folder = handleFolder(handles.root(), true);
  assert.equal(await fails(folder.makeFolder(['2024', 'セレクト'])), true, 'nested levels are refused');
  assert.deepEqual(Object.keys(handles.tree), ['a.jpg'], 'and nothing is made');
  const cases = [
    ['writable', handleFolder(handles.root(), true), [true, null, 'Shoot']],
    ['opened read-only', handleFolder(handles.root(), false), [false, 'read-only', 'Shoot']],
    ['no handle', handleFolder(null, true), [false, 'no-handle', '']],
    ['a handle without a name', handleFolder({ ...handles.root(), name: '' }, true), [true, null, '開いているフォルダ']],
  ];
  for (const [title, access, want] of cases) assert.deepEqual([access.writable, access.limit, access.name], want, title);
  assert.equal(folder.sameAs(handleFolder(handles.root(), true)), false, 'a second pick is another handle');
});

test('handle: a file handle that cannot remove itself is removed by name from the folder', async () => {
  const handles = makeFolderHandles({ 'a.jpg': 'A', 'b.jpg': 'B' });
  const folder = handleFolder(handles.root(), true);
  await folder.remove({ name: 'a.jpg', handle: { kind: 'file', name: 'a.jpg' } });
  await folder.remove({ name: 'gone.jpg', handle: null });
  assert.deepEqual(handles.tree, { 'b.jpg': 'B' });
});

test('handle: a text handed out is downloaded under its name', async () => {
  const downloads = [];
  page.context.URL = { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} };
  page.fakes.document.createElement = () => ({ click() { downloads.push([this.download, this.href]); }, remove() {} });
  page.fakes.document.body.appendChild = () => {};
  const result = await handleFolder(null, false).offer('kivrana-favorites.txt', 'a.jpg');
  assert.deepEqual([result.mode, downloads], ['download', [['kivrana-favorites.txt', 'blob:x']]]);
});
