'use strict';
// The background metadata scan: reading order, stages, pauses, superseded
// scans, file times and RAW bodies completed from their preview.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, drain } = require('./viewer-page');

const T0 = Date.UTC(2024, 4, 1, 9, 0, 0);
const jpeg = (name, lastModified = T0) => new File([new Uint8Array(16)], name, { type: 'image/jpeg', lastModified });
const names = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}${i}.jpg`);

/**
 * A viewer page whose metadata reads come from meta(name or key) (a value, or a
 * promise); page.reads lists what was read, in order.
 */
function scanPage(meta = () => ({})) {
  const page = openViewerPage({ autoDecode: false });
  page.reads = [];
  page.context.__meta = (file, key) => {
    const id = key || file.name;
    page.reads.push(id);
    return meta(id);
  };
  page.run('parseExif = async (file, key) => __meta(file, key)');
  return page;
}

async function untilScanned(page, maxMs = 20000) {
  for (let t = 0; t < maxMs && page.get('scanProgress').active; t += 100) await drain(page, 100);
  assert.equal(page.get('scanProgress').active, false, 'the scan ends');
}

const deferred = () => {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
};

test('the read order widens from the current photo; from index 0 or without a current photo it is the list order', async () => {
  const page = scanPage();
  await page.openPhotos(names('p', 10).map((n) => jpeg(n)));
  await untilScanned(page);
  const cases = [
    ['setCurIdx(5)', [5, 6, 4, 7, 3, 8, 2, 9, 1, 0]],
    ['setCurIdx(0)', [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['viewList = []', [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
  ];
  for (const [setup, order] of cases) {
    page.act('applyFilter()');
    page.run(setup);
    page.reads = [];
    page.run('restartScan()');
    await untilScanned(page);
    assert.deepEqual(page.reads, order.map((i) => `p${i}.jpg`), setup);
  }
});

test('eight photos or fewer are one stage and one refresh; more go in chunks of three behind a pause', async () => {
  for (const [n, refreshes, pauses] of [[1, 1, 0], [8, 1, 0], [9, 2, 1], [14, 3, 2]]) {
    const page = scanPage();
    page.context.__counts = { refresh: 0, pause: 0 };
    page.run(`refreshScanDerived = ((f) => () => { __counts.refresh += 1; f(); })(refreshScanDerived);
      bgYield = ((f) => () => { __counts.pause += 1; return f(); })(bgYield);`);
    await page.openPhotos(names('p', n).map((name) => jpeg(name)));
    await untilScanned(page);
    assert.deepEqual({ ...page.get('__counts') }, { refresh: refreshes, pause: pauses }, `${n} photos`);
    assert.equal(page.get('scanProgress').done, n);
  }
});

test('while an arrow key is held, each chunk waits, at most 3 s at a time', async () => {
  const page = scanPage();
  page.run('noteInteraction(); setInterval(noteInteraction, 50)'); // the key is held from before the opening
  await page.openPhotos(names('p', 14).map((n) => jpeg(n)));
  const done = () => page.get('scanProgress').done;
  assert.equal(done(), 8, 'the first stage does not wait');
  await drain(page, 2900);
  assert.equal(done(), 8, 'the chunk waits while the key is held');
  await drain(page, 400);
  assert.equal(done(), 11, 'after 3 s the chunk goes on');
  await drain(page, 2500);
  assert.equal(done(), 11, 'the next chunk waits again');
  await drain(page, 500);
  assert.equal(done(), 14);
  assert.equal(page.get('scanProgress').active, false);
});

test('opening another folder mid-chunk: the old scan records nothing more and the new progress starts at 0', async () => {
  const late = deferred();
  const page = scanPage((id) => (id === 'o8.jpg' ? late.promise : {}));
  await page.openPhotos(names('o', 12).map((n) => jpeg(n)));
  for (let t = 0; t < 5000 && !page.reads.includes('o8.jpg'); t += 100) await drain(page, 100);
  assert.ok(page.reads.includes('o8.jpg'), 'the scan is inside its first chunk');
  const oldRecord = page.get('items')[8];

  await page.openPhotos(names('n', 3).map((n) => jpeg(n, 0)));
  await untilScanned(page);
  page.reads = [];
  late.resolve({ datetime: '2024:05:01 09:15:30', lat: 35, lon: 139, make: 'Old', px: 10, py: 10 });
  await drain(page, 5000);

  assert.deepEqual(page.reads, [], 'the old scan reads no further photo');
  assert.equal(oldRecord.ts, undefined);
  assert.equal(oldRecord.gps, undefined);
  assert.equal(oldRecord.exMake, undefined);
  assert.deepEqual({ ...page.get('scanProgress') }, { done: 3, total: 3, active: false });
  assert.equal(page.get('clusters').length, 0);
});

test('a photo without a date takes its file time at once; a failed read only when the scan ends', async () => {
  const page = scanPage((id) => {
    if (id === 'fail.jpg') return Promise.reject(new Error('unreadable'));
    return {};
  });
  page.context.__seen = [];
  page.run(`refreshScanDerived = ((f) => () => { __seen.push(items.map((it) => [it.key, it.ts])); f(); })(refreshScanDerived);`);
  // the shown photo is the first one: only the scan reads the failing one
  await page.openPhotos([jpeg('fail.jpg', T0 + 5000), jpeg('a-nodate.jpg', T0 + 9000)]);
  await untilScanned(page);
  const [firstRefresh] = page.get('__seen');
  assert.deepEqual(JSON.parse(JSON.stringify(firstRefresh)), [['a-nodate', T0 + 9000], ['fail', null]]);
  const ts = Object.fromEntries(page.get('items').map((it) => [it.key, it.ts]));
  assert.deepEqual({ ...ts }, { 'a-nodate': T0 + 9000, fail: T0 + 5000 });
});

test('a RAW-only body without make, model, date and position is completed from its preview; its own fields win', async () => {
  const preview = { make: 'Maker', model: 'Preview Model', datetime: '2024:05:01 09:15:30', lat: 0, lon: 0, px: 160, py: 120 };
  const bodies = {
    'cr3:bare': { px: 6000, py: 4000, lens: 'Body Lens' },
    'cr3:named': { model: 'Body Model', px: 6000, py: 4000 },
  };
  const page = scanPage((id) => (id.startsWith('prev:') ? preview : bodies[id] || {}));
  page.context.__previewsAsked = [];
  page.run(`extractRawPreview = async (item) => {
    __previewsAsked.push(item.key);
    item.prevBlob = new Blob(['preview']);
    return item.prevBlob;
  };`);
  const raw = (name) => new File([new Uint8Array(16)], name, { lastModified: T0 });
  await page.openPhotos([raw('bare.CR3'), raw('named.CR3')]);
  await untilScanned(page);
  assert.deepEqual([...new Set(page.get('__previewsAsked'))], ['bare'], 'a body that names its camera needs no preview');
  const [bare, named] = page.get('items');
  assert.equal(bare.exMake, 'Maker');
  assert.equal(bare.ts, new Date(2024, 4, 1, 9, 15, 30).getTime());
  assert.deepEqual({ ...bare.gps }, { lat: 0, lon: 0 }, '0, 0 is a position');
  assert.deepEqual([bare.fullW, bare.fullH], [6000, 4000], "the body's size wins");
  assert.equal(named.gps, undefined);
  assert.equal(named.ts, T0, 'no date: the body file time');
});

test('positions that are not on the globe are no position', async () => {
  const positions = {
    'a.jpg': { lat: 91, lon: 0 }, 'b.jpg': { lat: 0, lon: -180.5 }, 'c.jpg': { lat: NaN, lon: 1 },
    'd.jpg': { lat: 1, lon: Infinity }, 'e.jpg': { lat: 10 }, 'f.jpg': { lat: -90, lon: 180 },
  };
  const page = scanPage((id) => positions[id]);
  await page.openPhotos(Object.keys(positions).map((n) => jpeg(n)));
  await untilScanned(page);
  const located = page.get('items').filter((it) => it.gps).map((it) => it.key);
  assert.deepEqual([...located], ['f']);
  assert.equal(page.get('clusters').length, 1);
});

test('the scan start clears the place filter and re-applies the view; the load indicator clears at the end', async () => {
  const page = scanPage((id) => ({ lat: id === 'far.jpg' ? 10 : 35, lon: 139 }));
  await page.openPhotos([jpeg('a.jpg'), jpeg('b.jpg'), jpeg('far.jpg')]);
  await untilScanned(page);
  page.run('setPlaceFilter(1); applyFilter()');
  assert.deepEqual([...page.get('viewList').map((it) => it.key)], ['far']);
  const latch = deferred();
  page.run('parseExif = () => __latch');
  page.context.__latch = latch.promise;
  page.run('restartScan()');
  assert.equal(page.get('placeFilter'), null);
  assert.deepEqual([...page.get('viewList').map((it) => it.key)], ['a', 'b', 'far']);
  assert.equal(page.get('current')().key, 'far', 'the current photo stays');
  page.settle();
  assert.equal(page.el('loadIndicator').hidden, false);
  latch.resolve({});
  await untilScanned(page);
  assert.equal(page.el('loadIndicator').hidden, true);
});

/** A picked folder's handle holding one list file of the given text; reads counts its reads. */
function listFolderHandle(text) {
  const handle = {
    name: 'Trip',
    reads: 0,
    getFileHandle: async (name) => {
      if (name !== 'kivrana-favorites.txt') throw Object.assign(new Error('absent'), { name: 'NotFoundError' });
      return { name, getFile: async () => ({ name, size: text.length, text: async () => { handle.reads += 1; return text; } }) };
    },
  };
  return handle;
}

test('the end of the scan applies a picked folder\'s list file again; a source without a picked folder reads none', async () => {
  for (const picked of [true, false]) {
    const page = scanPage();
    const handle = listFolderHandle('p1.jpg');
    page.context.__dir = handle;
    page.run(`setRoot(${picked ? '__dir' : 'null'}, true, null)`);
    const latch = deferred();
    page.context.__latch = latch.promise;
    page.run('parseExif = () => __latch');
    await page.openPhotos(names('p', 3).map((n) => jpeg(n)));
    assert.equal(handle.reads, 0, 'nothing read while the scan runs');
    latch.resolve({});
    await untilScanned(page);
    await drain(page);
    assert.equal(handle.reads, picked ? 1 : 0, `picked folder: ${picked}`);
    assert.deepEqual([...page.get('picked').keys()], picked ? ['p1'] : [], `picked folder: ${picked}`);
  }
});

test('chunks that follow each other are shown at most every 100 ms; a chunk before a pause for the user at once', async () => {
  const page = scanPage();
  page.context.__shown = [];
  page.context.__chunks = 0;
  page.run(`on('progress', () => { if (scanProgress.active) __shown.push([Date.now(), scanProgress.done]); });
    refreshScanDerived = ((f) => () => { __chunks += 1; f(); })(refreshScanDerived);`);
  await page.openPhotos(names('p', 200).map((n) => jpeg(n)));
  await untilScanned(page);
  const shown = page.get('__shown');
  const chunks = page.get('__chunks');
  assert.ok(chunks > 60, `the scan went in ${chunks} chunks`);
  assert.ok(shown.length > 1 && shown.length <= chunks / 3, `${shown.length} redraws for ${chunks} chunks`);
  for (let i = 2; i < shown.length; i += 1) assert.ok(shown[i][0] - shown[i - 1][0] >= 100, `redraw ${i} after ${shown[i][0] - shown[i - 1][0]} ms`);

  // a key held from just after a redraw: the chunk read before the pause is on screen during it
  const held = scanPage();
  held.context.__shown = [];
  held.context.__holding = false;
  held.run(`on('progress', () => {
    __shown.push(scanProgress.done);
    if (scanProgress.done >= 50 && !__holding) {
      __holding = true;
      noteInteraction();
      setInterval(noteInteraction, 50);
    }
  });`);
  await held.openPhotos(names('h', 200).map((n) => jpeg(n)));
  for (let t = 0; t < 5000 && !held.get('__holding'); t += 100) await drain(held, 100);
  await drain(held, 1000);
  const waiting = held.get('scanProgress').done;
  await drain(held, 1000);
  assert.equal(held.get('scanProgress').done, waiting, 'the scan waits for the pause');
  assert.equal(held.get('__shown').at(-1), waiting, 'what it read is shown');
});
