'use strict';
// The launch photo's copy is asked for by its path while its folder is still
// listed, the first show takes that copy up instead of asking again, and that
// show draws without waiting for another frame.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, drain } = require('./viewer-page');

const listed = (name) => ({ name, isDirectory: false, isFile: true, size: 1000, mtime: 1700000000000 });
const numbered = (n) => Array.from({ length: n }, (_, i) => listed(`a${String(i + 1).padStart(3, '0')}.jpg`));

/** A host whose folder listing waits for the test; the first path render fails when the test says so, if told to. */
function heldListingHost(listing, { failFirst = false } = {}) {
  let failNow;
  const firstFails = new Promise((resolve) => { failNow = resolve; });
  const renders = [];
  const wholeReads = [];
  let release;
  const listed = new Promise((resolve) => { release = () => resolve(listing); });
  const image = {
    render: async (path, options) => {
      renders.push({ path, width: options.width, ticket: options.ticket, shown: options.shown });
      if (failFirst && renders.length === 1) {
        await firstFails;
        throw new Error('undecodable');
      }
      return { jpeg: new Uint8Array([0xff, 0xd8, renders.length, 0xff, 0xd9]), width: options.width, height: 600 };
    },
    renderBytes: async () => { throw new Error('paths only here'); },
    keep: async () => {},
  };
  const readFile = async (path, range) => {
    if (!range) wholeReads.push(path);
    return new Uint8Array(range ? range.length : 1000);
  };
  const host = { core: { invoke: async () => null }, fs: { readDir: () => listed, readFile }, image };
  return { host, renders, wholeReads, release: () => release(), failFirst: () => failNow() };
}

function launchPage(host, globals = {}) {
  return openViewerPage({}, { __HOST__: host, innerWidth: 1000, ...globals });
}

/** The byte that tells which render the shown picture came from (1 for the first). */
function shownRender(page) {
  const blob = page.urls.blobs.get(page.el('mainImg').src);
  return blob ? blob.arrayBuffer().then((b) => new Uint8Array(b)[2]) : null;
}

test('a JPEG launch photo is asked for at the window width before its folder is listed, and shown from that copy', async () => {
  const { host, renders, release } = heldListingHost(numbered(30));
  const page = launchPage(host);
  page.module('sources/folder-load').openDesktopFile('/shots/a020.jpg');
  await drain(page, 50);
  assert.deepEqual(renders, [{ path: '/shots/a020.jpg', width: 1000, ticket: 'a020', shown: true }],
    'asked while the listing is still awaited');
  release();
  await drain(page, 200);
  assert.equal(page.get('current')().key, 'a020');
  assert.equal(renders.filter((r) => r.path === '/shots/a020.jpg').length, 1, 'the show asks no second copy');
  assert.equal(await shownRender(page), 1, 'the picture on the stage is the copy asked early');
});

test('a copy that does not come leaves the show to ask for its own', async () => {
  const held = heldListingHost(numbered(30), { failFirst: true });
  const { renders, wholeReads } = held;
  const page = launchPage(held.host);
  page.module('sources/folder-load').openDesktopFile('/shots/a020.jpg');
  await drain(page, 50);
  held.release();
  await drain(page, 100);
  assert.equal(page.get('current')().key, 'a020');
  held.failFirst();
  await drain(page, 200);
  const launch = renders.filter((r) => r.path === '/shots/a020.jpg');
  assert.equal(launch.length, 2, JSON.stringify(renders));
  assert.ok(page.el('mainImg').src, 'a picture is shown');
  assert.deepEqual(wholeReads, [], 'never the whole file in its place');
  assert.equal(await shownRender(page), renders.indexOf(launch[1]) + 1, 'from the show\'s own copy');
});

test('only a JPEG launch path is asked for early; another is left to its show', async () => {
  for (const name of ['a020.cr2', 'a020.NEF', 'notes.txt']) {
    const { host, renders } = heldListingHost([]);
    const page = launchPage(host);
    page.module('sources/folder-load').openDesktopFile(`/shots/${name}`);
    await drain(page, 50);
    assert.deepEqual(renders, [], name);
  }
});

test('the staged load\'s first show draws in the frame under way; the load goes on as before', async () => {
  const { host, release } = heldListingHost(numbered(30));
  const frames = [];
  const page = launchPage(host, { requestAnimationFrame: (fn) => frames.push(fn) });
  const shown = [];
  const listedAtShow = [];
  page.module('core/changes').follow('shown', (kind) => {
    shown.push(kind);
    listedAtShow.push(page.get('items').length);
  });
  page.module('sources/folder-load').openDesktopFile('/shots/a020.jpg');
  release();
  // promises only: no frame runs and the clock stands
  for (let i = 0; i < 50 && !shown.includes('photo'); i += 1) await new Promise((resolve) => setImmediate(resolve));
  assert.ok(shown.includes('photo'), `shown before any frame: ${shown}`);
  assert.equal(page.get('current')().key, 'a020');
  assert.equal(listedAtShow[shown.indexOf('photo')], 9, 'the first show is of the first chunk');
  for (let i = 0; i < 40; i += 1) {
    for (const frame of frames.splice(0)) frame(page.fakes.clock.now);
    await drain(page, 20);
  }
  assert.equal(page.get('items').length, 30);
  assert.equal(page.get('current')().key, 'a020');
});

test('the staged load\'s first show asks for its neighbours at once, not after the wait kept for a run of presses', async () => {
  const { host, renders, release } = heldListingHost(numbered(30));
  const page = launchPage(host);
  page.run('noteInteraction()'); // the merges wait: only the first show preloads
  page.module('sources/folder-load').openDesktopFile('/shots/a020.jpg');
  release();
  await drain(page, 10);
  assert.equal(page.get('items').length, 9);
  const ahead = renders.filter((r) => !r.shown && r.width > 192).map((r) => r.ticket).slice(0, 2);
  assert.deepEqual(ahead, ['a021', 'a019'], 'the next photo first, then the one before');
});
