'use strict';
// RAW preview extraction of a huge file: the search reads no more than the
// metadata reader's bound, a preview beyond it is not found (the photo's
// verdict is "could not be extracted"), and in the desktop build only the
// host's cut-out JPEGs reach the page, never the file's bytes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Blob } = require('node:buffer');
const { createPage } = require('./harness');
const { makeDocument } = require('./fakes');
const { fakeJpeg, makeHostImages, openExtraction, rawItem, tiffRaw, bytesOf } = require('./raw-preview-fakes');

const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const BOUND = 128 * MiB;
const HEAD = 4 * MiB;

/** A file of `size` bytes, zeros but for the parts placed in it; reads lists each read's range. */
function sparseFile(name, size, placed) {
  const reads = [];
  const view = (start, end) => ({
    size: end - start,
    slice: (a = 0, b = end - start) => view(start + a, Math.min(end, start + b)),
    arrayBuffer: async () => {
      reads.push([start, end]);
      if (end - start > BOUND) throw new Error(`${end - start} bytes read at once`);
      const bytes = Buffer.alloc(end - start);
      for (const [at, part] of placed) {
        const from = Math.max(at, start);
        const to = Math.min(at + part.length, end);
        if (from < to) part.copy(bytes, from - start, from - at, to - at);
      }
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
    },
  });
  return Object.assign(view(0, size), { name, reads });
}

test('the page\'s search reads at most the metadata bound of a 1 GiB RAW file', async () => {
  const preview = fakeJpeg({ w: 1620, h: 1080, bytes: 300_000 });
  const thumb = fakeJpeg({ w: 160, h: 120, bytes: 2000 });
  const cases = [
    ['a preview near the start', [[0, tiffRaw(0)], [4096, thumb], [65536, preview]], [1620, 1080]],
    ['a preview ending just past the bound', [[0, tiffRaw(0)], [BOUND - 1000, preview]], null],
    ['a preview beyond the bound', [[0, tiffRaw(0)], [BOUND + 4096, preview]], null],
    ['no preview at all', [[0, tiffRaw(0)]], null],
  ];
  for (const [name, placed, size] of cases) {
    const page = openExtraction();
    const file = sparseFile('huge.nef', GiB, placed);
    const item = rawItem('a', file);
    const blob = await page.run('extractRawPreview')(item);
    assert.ok(file.reads.every(([start, end]) => start === 0 && end <= BOUND), `${name}: ${JSON.stringify(file.reads)}`);
    if (size) {
      assert.deepEqual([item.prevW, item.prevH], size, name);
      assert.deepEqual(await bytesOf(blob), preview, name);
    } else {
      assert.deepEqual([blob, item.prevBlob, item.prevFailed], [null, null, true], `${name}: could not be extracted`);
    }
  }
});

test('desktop: the host cuts the JPEGs out; the page reads none of the RAW file for them', async () => {
  const preview = fakeJpeg({ w: 1620, h: 1080, bytes: 300_000 });
  const thumb = fakeJpeg({ w: 160, h: 120, bytes: 2000 });
  const pack = (jpegs) => {
    const parts = [Buffer.alloc(4)];
    parts[0].writeUInt32LE(jpegs.length);
    for (const jpeg of jpegs) {
      const n = Buffer.alloc(4);
      n.writeUInt32LE(jpeg.length);
      parts.push(n, jpeg);
    }
    return new Uint8Array(Buffer.concat(parts));
  };
  const cases = [
    ['a preview and its thumbnail', [preview, thumb], [1620, 1080]],
    ['no JPEG within the bound', [], null],
  ];
  for (const [name, jpegs, size] of cases) {
    const images = makeHostImages();
    const asked = [];
    const fileReads = [];
    images.host.metadata = { rawPreview: async (path) => { asked.push(path); return pack(jpegs); } };
    images.host.fs = {
      readFile: async (path, { offset, length }) => {
        fileReads.push([offset, length]);
        return new Uint8Array(length);
      },
    };
    const page = createPage(['pipeline/raw-preview', 'host/host-file'], { document: makeDocument() },
      { Blob, setImmediate, __HOST__: images.host });
    const file = page.run(`new HostFile('/card/huge.nef', 'huge.nef', ${GiB}, 0)`);
    const item = rawItem('a', file);
    const blob = await page.run('extractRawPreview')(item);
    assert.deepEqual(asked, ['/card/huge.nef'], name);
    // Only the orientation lookup's metadata read (head, then its bounded whole pass) reads the file.
    assert.deepEqual(fileReads, size ? [[0, HEAD], [0, BOUND]] : [], name);
    if (size) {
      assert.deepEqual([item.prevW, item.prevH], size, name);
      assert.deepEqual(await bytesOf(blob), preview, name);
      assert.deepEqual(await bytesOf(item.prevThumbBlob), thumb, name);
    } else {
      assert.deepEqual([blob, item.prevFailed], [null, true], name);
    }
  }
});
