'use strict';
// RAW preview extraction: the scan for embedded JPEGs, the choice of the
// preview and its thumbnail, the shared extraction, the turning upright in
// the page and on the host, and a busy host.
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeJpeg, openExtraction, rawFile, rawItem, tiffRaw, bytesOf } = require('./raw-preview-fakes');

const MiB = 1024 * 1024;
const plain = (x) => JSON.parse(JSON.stringify(x)); // page-realm values compared by content
const scanWith = (page, bytes) => plain(page.run('scanEmbeddedJpegs')(new Uint8Array(bytes)).map((s) => [s.start, s.end]));

// ---- Segment scan ------------------------------------------------------------------------

test('scan: nested JPEGs are segments of their own, at least 1,024 bytes, 64 at most', () => {
  const page = openExtraction();
  const thumb = fakeJpeg({ w: 160, h: 120, bytes: 1500 });
  const preview = fakeJpeg({ w: 1620, h: 1080, bytes: 8000, inside: thumb });
  const at = thumb.length; // the thumbnail starts after the APP2 header inside the preview
  const nestedStart = 2 + 4;
  const lead = Buffer.alloc(100);
  const cases = [
    ['a thumbnail inside the preview', Buffer.concat([lead, preview]),
      [[100, 100 + preview.length], [100 + nestedStart, 100 + nestedStart + at]]],
    ['1,023 bytes', Buffer.concat([lead, fakeJpeg({ w: 80, h: 80, bytes: 1023 })]), []],
    ['1,024 bytes', Buffer.concat([lead, fakeJpeg({ w: 80, h: 80, bytes: 1024 })]), [[100, 1124]]],
    ['a cut-off preview leaves only its thumbnail', Buffer.concat([lead, preview.subarray(0, 5000)]),
      [[100 + nestedStart, 100 + nestedStart + at]]],
  ];
  for (const [name, bytes, expected] of cases) assert.deepEqual(scanWith(page, bytes), expected, name);

  const many = Buffer.concat([...Array.from({ length: 70 }, () => fakeJpeg({ w: 80, h: 80, bytes: 1100 })),
    fakeJpeg({ w: 4000, h: 3000, bytes: 50000 })]);
  const found = scanWith(page, many);
  assert.equal(found.length, 64);
  assert.deepEqual(found[63], [63 * 1100, 64 * 1100], 'the 64th, and nothing after it, even larger');
});

test('scan: each start looks 16 MiB far for its end', () => {
  const page = openExtraction();
  const head = fakeJpeg({ w: 80, h: 80, bytes: 2000 }).subarray(0, 1000);
  const within = Buffer.concat([head, Buffer.alloc(16 * MiB - 1000 - 2, 0x55), Buffer.from([0xFF, 0xD9])]);
  assert.deepEqual(scanWith(page, within), [[0, 16 * MiB]]);
  const beyond = Buffer.concat([head, Buffer.alloc(16 * MiB - 1000, 0x55), Buffer.from([0xFF, 0xD9])]);
  assert.deepEqual(scanWith(page, beyond), []);
});

test('scan: starts that never close cost bounded work, and a preview after one is still found', { timeout: 60_000 }, () => {
  const page = openExtraction();
  // Every third byte starts a JPEG: unbounded, each start would search the rest of the file.
  const hostile = Buffer.alloc(6 * MiB);
  for (let i = 0; i + 3 <= hostile.length; i += 3) hostile.set([0xFF, 0xD8, 0xFF], i);
  assert.deepEqual(scanWith(page, hostile), []);

  const preview = fakeJpeg({ w: 1620, h: 1080, bytes: 300_000 });
  const unclosed = Buffer.concat([Buffer.from([0xFF, 0xD8, 0xFF, 0xC4]), Buffer.alloc(3 * MiB, 0x55)]);
  const file = Buffer.concat([unclosed, preview, Buffer.alloc(MiB, 0x55)]);
  assert.deepEqual(scanWith(page, file), [[unclosed.length, unclosed.length + preview.length]]);
});

// ---- Choice of the preview --------------------------------------------------------------------

async function extract(page, item) {
  const blob = await page.run('extractRawPreview')(item);
  return blob;
}

test('choice: largest first; a damaged or too small one moves on; the thumbnail is the smallest other', async () => {
  const cases = [
    // [name, jpegs in file order, index adopted (null: failed), index of the thumbnail, decodes]
    ['the largest decodes', [[160, 120, 1500], [1620, 1080, 9000], [640, 480, 4000]], 1, 0, 1],
    ['a damaged largest gives the second', [[1620, 1080, 9000, true], [640, 480, 4000], [160, 120, 1500]], 1, 2, 2],
    ['63 px wide is skipped', [[63, 500, 9000], [500, 63, 8000], [64, 64, 4000]], 2, 1, 3],
    ['one segment: no thumbnail', [[1620, 1080, 9000]], 0, null, 1],
    ['all damaged', [[1620, 1080, 9000, true], [640, 480, 4000, true]], null, null, 2],
    ['six tries at most', Array.from({ length: 8 }, (_, i) => [640, 480, 9000 - i * 100, i < 6]), null, null, 6],
  ];
  for (const [name, specs, adopted, thumb, decodes] of cases) {
    const page = openExtraction();
    const jpegs = specs.map(([w, h, bytes, damaged]) => fakeJpeg({ w, h, bytes, damaged }));
    const item = rawItem('a', rawFile('a.dng', tiffRaw(0, ...jpegs)));
    const blob = await extract(page, item);
    assert.equal(page.bitmaps.calls.length, decodes, `${name}: decodes`);
    if (adopted === null) {
      assert.deepEqual([blob, item.prevBlob, item.prevFailed], [null, null, true], name);
      continue;
    }
    assert.ok((await bytesOf(blob)).equals(jpegs[adopted]), `${name}: the segment's bytes as found`);
    assert.deepEqual([item.prevW, item.prevH], [specs[adopted][0], specs[adopted][1]], name);
    if (thumb === null) assert.equal(item.prevThumbBlob, null, name);
    else assert.ok((await bytesOf(item.prevThumbBlob)).equals(jpegs[thumb]), `${name}: thumbnail`);
  }
});

test('requests share one extraction; a settled one answers at once without reading again', async () => {
  const page = openExtraction();
  const file = rawFile('a.nef', tiffRaw(0, fakeJpeg({ w: 1620, h: 1080, bytes: 9000 })));
  const item = rawItem('a', file);
  const first = page.run('extractRawPreview')(item);
  assert.equal(page.run('extractRawPreview')(item), first);
  assert.equal(item._prevPromise, first);
  const blob = await first;
  assert.equal(item._prevPromise, undefined, 'nothing in flight afterwards');
  assert.equal(await page.run('extractRawPreview')(item), blob);
  assert.deepEqual([file.reads, page.bitmaps.calls.length], [1, 1]);

  const empty = rawFile('b.nef', Buffer.alloc(4096, 0x55));
  const failed = rawItem('b', empty);
  assert.equal(await page.run('extractRawPreview')(failed), null);
  assert.equal(failed.prevFailed, true);
  assert.equal(await page.run('extractRawPreview')(failed), null);
  assert.equal(empty.reads, 1, 'a failed photo is never tried again');

  const unreadable = rawItem('c', { name: 'c.cr3', size: 10, arrayBuffer: async () => { throw new Error('gone'); } });
  assert.equal(await page.run('extractRawPreview')(unreadable), null);
  assert.equal(unreadable.prevFailed, true);
  const none = { key: 'd', jpg: null, raws: [] };
  assert.equal(await page.run('extractRawPreview')(none), null);
  assert.equal(none.prevFailed, true);
});

test('without a bitmap decoder the largest segment is taken unchecked and unturned', async () => {
  const page = openExtraction('none');
  const jpegs = [fakeJpeg({ w: 10, h: 10, bytes: 9000, damaged: true }), fakeJpeg({ w: 160, h: 120, bytes: 1500 })];
  const item = rawItem('a', rawFile('a.dng', tiffRaw(6, ...jpegs)));
  assert.ok((await bytesOf(await extract(page, item))).equals(jpegs[0]));
  assert.ok((await bytesOf(item.prevThumbBlob)).equals(jpegs[1]));
  assert.deepEqual([item.prevW, item.prevH, item.prevFailed], [undefined, undefined, undefined]);
});

// ---- Turning -------------------------------------------------------------------------------------

test('the RAW body\'s orientation, read through the shared cache, turns the preview and the thumbnail', async () => {
  for (const [orientation, size, thumbSize] of [[6, [1080, 1620], [120, 160]], [3, [1620, 1080], [160, 120]]]) {
    const page = openExtraction();
    // The preview's own tag must count for nothing.
    const jpegs = [fakeJpeg({ w: 1620, h: 1080, bytes: 9000, orientation: 8 }), fakeJpeg({ w: 160, h: 120, bytes: 1500 })];
    const item = rawItem('a', rawFile('a.dng', tiffRaw(orientation, ...jpegs)));
    const blob = await extract(page, item);
    assert.deepEqual([item.prevW, item.prevH], size, `orientation ${orientation}`);
    const turned = (b) => require('./raw-preview-fakes').readFake(b);
    const preview = turned(await bytesOf(blob));
    assert.deepEqual([preview.w, preview.h, preview.orientation, blob.quality], [...size, 1, 0.92], 'an upright JPEG without a tag');
    const thumb = turned(await bytesOf(item.prevThumbBlob));
    assert.deepEqual([thumb.w, thumb.h], thumbSize);
    assert.ok(page.run("exifCache.has('raw:a')"), 'the orientation lookup is cached for the viewer');
  }
});

test('orientation 1, a missing one, or a turning that fails keeps the preview\'s bytes exactly', async () => {
  for (const [orientation, encodes] of [[1, true], [0, true], [6, false]]) {
    const page = openExtraction();
    page.canvases.encodes = encodes;
    const jpeg = fakeJpeg({ w: 1620, h: 1080, bytes: 9000 });
    const item = rawItem('a', rawFile('a.cr3', Buffer.concat([Buffer.alloc(64), jpeg])));
    page.run('globalThis.keys = []; const read = parseExif; parseExif = (f, k) => { keys.push(k); return read(f, k); }');
    page.context.__orientation = orientation;
    page.run("exifCache.set('cr3:a', { orientation: __orientation })");
    const blob = await extract(page, item);
    assert.ok((await bytesOf(blob)).equals(jpeg), `orientation ${orientation}`);
    assert.deepEqual([item.prevW, item.prevH], [1620, 1080], 'the size as stored, since nothing was turned');
    assert.deepEqual([...page.context.keys], ['cr3:a']);
  }
});

test('rotateJpegBlob: each orientation draws every corner where it belongs', async () => {
  // Stored 40 × 30; the shown corner each stored corner lands on (TL, TR, BR, BL).
  const W = 40;
  const H = 30;
  const corners = [[0, 0], [W, 0], [W, H], [0, H]];
  const expected = {
    2: ['TR', 'TL', 'BL', 'BR'],
    3: ['BR', 'BL', 'TL', 'TR'],
    4: ['BL', 'BR', 'TR', 'TL'],
    5: ['TL', 'BL', 'BR', 'TR'],
    6: ['TR', 'BR', 'BL', 'TL'],
    7: ['BR', 'TR', 'TL', 'BL'],
    8: ['BL', 'TL', 'TR', 'BR'],
  };
  for (const [orientation, lands] of Object.entries(expected)) {
    const page = openExtraction();
    const blob = new Blob([fakeJpeg({ w: W, h: H })], { type: 'image/jpeg' });
    const out = await page.run('rotateJpegBlob')(blob, Number(orientation));
    const [draw] = page.canvases.draws;
    const [a, b, c, d, e, f] = draw.transform;
    const named = ([x, y]) => `${y === 0 ? 'T' : 'B'}${x === 0 ? 'L' : 'R'}`;
    const landed = corners.map(([x, y]) => {
      const p = [a * x + c * y + e, b * x + d * y + f];
      assert.ok([0, draw.w].includes(p[0]) && [0, draw.h].includes(p[1]), `orientation ${orientation}: a corner`);
      return named(p);
    });
    assert.deepEqual(landed, lands, `orientation ${orientation}`);
    assert.deepEqual([draw.w, draw.h], Number(orientation) >= 5 ? [H, W] : [W, H]);
    assert.notEqual(out, blob);
  }
  const page = openExtraction();
  const blob = new Blob([fakeJpeg({ w: W, h: H })]);
  for (const orientation of [undefined, 0, 1, 9]) assert.equal(await page.run('rotateJpegBlob')(blob, orientation), blob);
  page.canvases.encodes = false;
  assert.equal(await page.run('rotateJpegBlob')(blob, 6), blob, 'a canvas that cannot encode gives the blob back');
  assert.equal(page.canvases.draws.length, 1);
});

// ---- On the host ---------------------------------------------------------------------------------

test('host: a test decode at an eighth of the width, the turning at full width, both with a given orientation', async () => {
  const page = openExtraction('host');
  const jpegs = [fakeJpeg({ w: 1620, h: 1080, bytes: 9000, damaged: true }),
    fakeJpeg({ w: 1620, h: 1080, bytes: 8000, orientation: 8 }), fakeJpeg({ w: 160, h: 120, bytes: 1500 })];
  const item = rawItem('a', rawFile('a.dng', tiffRaw(6, ...jpegs)));
  const blob = await extract(page, item);
  assert.deepEqual(plain(page.host.calls), [
    { width: 203, orientation: 1, quality: 0.92 },
    { width: 203, orientation: 1, quality: 0.92 },
    { width: 65535, orientation: 6, quality: 0.92 },
    { width: 65535, orientation: 6, quality: 0.92 },
  ]);
  assert.deepEqual([item.prevW, item.prevH], [1080, 1620]);
  const { readFake } = require('./raw-preview-fakes');
  assert.deepEqual([readFake(await bytesOf(blob)).w, readFake(await bytesOf(item.prevThumbBlob)).w], [1080, 120]);
});

test('host: a busy host is waited for; still busy, the photo stays untried and a later request extracts it', async () => {
  const page = openExtraction('host');
  const item = rawItem('a', rawFile('a.dng', tiffRaw(0, fakeJpeg({ w: 1620, h: 1080, bytes: 9000 }))));
  page.host.busy(2);
  const settle = async (promise) => {
    let done = false;
    let value;
    promise.then((v) => { done = true; value = v; });
    while (!done) {
      page.fakes.clock.advance(50);
      await new Promise((r) => setImmediate(r));
    }
    return value;
  };
  assert.notEqual(await settle(page.run('extractRawPreview')(item)), null, 'a short busy moment is waited out');

  const later = rawItem('b', rawFile('b.dng', tiffRaw(0, fakeJpeg({ w: 1620, h: 1080, bytes: 9000 }))));
  page.host.busy(100);
  assert.equal(await settle(page.run('extractRawPreview')(later)), null);
  assert.deepEqual([later.prevBlob, later.prevFailed, later._prevPromise], [undefined, undefined, undefined]);
  page.host.busy(0);
  assert.notEqual(await settle(page.run('extractRawPreview')(later)), null);
  assert.deepEqual([later.prevW, later.prevH, later.prevFailed], [1620, 1080, undefined]);
});

// ---- The viewer ----------------------------------------------------------------------------------

test('viewer: a RAW-only photo shown while the host stays busy appears once it is free', async () => {
  const { openViewerPage, drain } = require('./viewer-page');
  const { makeHostImages } = require('./raw-preview-fakes');
  const host = makeHostImages();
  const page = openViewerPage({}, { __HOST__: host.host });
  host.busy(1000);
  const raw = tiffRaw(6, fakeJpeg({ w: 1620, h: 1080, bytes: 9000 }));
  await page.openPhotos([new File([raw], 'a.dng')]);
  await drain(page, 3000);
  assert.equal(page.el('rawOnlyBox').hidden, false);
  assert.equal(page.el('rawOnlyMsg').textContent,
    'RAW内の埋め込みプレビュー（カメラが撮影設定で生成した画像）を読み込んでいます…', 'still waiting, not failed');
  const asked = host.calls.length;
  await drain(page, 3000);
  assert.ok(host.calls.length > asked, 'asks again while the photo is shown');
  host.busy(0);
  await drain(page, 3000);
  const item = page.module('library/view-list').current();
  assert.deepEqual([item.prevW, item.prevH, item.prevFailed], [1080, 1620, undefined]);
  assert.equal(page.el('rawOnlyBox').hidden, true);
  assert.match(page.el('mainImg').getAttribute('src') || page.el('mainImg').src || '', /^blob:/);
});
