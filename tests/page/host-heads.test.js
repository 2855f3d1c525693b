'use strict';
// JPEG heads through the host: the metadata service's packed bytes, rebuilt
// into a head, read exactly as the head read whole, over every camera JPEG
// and over damaged files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { createPage, ROOT } = require('./harness');
const { FIXTURES, fixtureFiles } = require('../fixtures');
const { buildJpeg, buildTiff, TYPE } = require('./tiff-writer');

const TOOL = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'tools', 'kivrana-metadata-heads');
const HEAD = 262144;

const page = createPage(['metadata/host-heads', 'metadata/jpeg']);
const unpackHeads = page.module('metadata/host-heads').unpackHeads;
const rebuildHead = page.module('metadata/host-heads').rebuildHead;
const parseExifBuffer = page.module('metadata/jpeg').parseExifBuffer;
const plain = (value) => JSON.parse(JSON.stringify(value));

const JPEG_NAME = /\.jpe?g$/i;

/** The host's heads of files, rebuilt, beside the heads read whole. */
function bothPaths(files) {
  const answer = new Uint8Array(execFileSync(TOOL, ['jpeg', ...files], { maxBuffer: 1 << 30 }));
  const packed = unpackHeads(answer);
  assert.equal(packed.length, files.length);
  return files.map((file, i) => {
    const whole = fs.existsSync(file) ? new Uint8Array(fs.readFileSync(file).subarray(0, HEAD)) : null;
    return { file, whole, packed: packed[i], sent: packed[i] ? packed[i].ranges.reduce((n, r) => n + r.bytes.length, 0) : 0 };
  });
}

test('every camera JPEG reads the same from the host\'s bytes as from its head', () => {
  const files = fixtureFiles(JPEG_NAME);
  assert.ok(files.length >= 30, `${files.length} JPEGs`);
  let sent = 0;
  let heads = 0;
  for (const { file, whole, packed, sent: n } of bothPaths(files)) {
    const rebuilt = rebuildHead(packed);
    assert.equal(rebuilt.length, whole.length, file);
    assert.deepEqual(plain(parseExifBuffer(rebuilt)), plain(parseExifBuffer(whole)), file);
    sent += n;
    heads += whole.length;
  }
  assert.ok(sent < heads / 2, `${sent} of ${heads} bytes sent`);
});

/** A JPEG whose Make and Exif directory lie past its APP1 segment, in the scan data: the reader reads them there. */
function offsetsPastApp1() {
  const tiff = buildTiff({ ifd0: [{ tag: 0x10f, type: TYPE.ASCII, value: 'Inside the segment' }], exif: [
    { tag: 0x8827, type: TYPE.SHORT, value: 400 },
  ] });
  const jpeg = buildJpeg({ tiffs: [tiff], sof: { w: 640, h: 480 } });
  const tiffStart = 12; // SOI, the APP1 marker and length, "Exif\0\0"
  const text = Buffer.from('Past the segment\0', 'latin1');
  // one entry, the f-number 5/2 as a rational right after the directory
  const exifDir = Buffer.alloc(26);
  exifDir.writeUInt16LE(1, 0);
  exifDir.writeUInt16LE(0x829d, 2);
  exifDir.writeUInt16LE(TYPE.RATIONAL, 4);
  exifDir.writeUInt32LE(1, 6);
  exifDir.writeUInt32LE(jpeg.length + text.length + 18 - tiffStart, 10);
  exifDir.writeUInt32LE(5, 18);
  exifDir.writeUInt32LE(2, 22);
  const out = Buffer.concat([jpeg, text, exifDir]);
  const makeEntry = out.indexOf(Buffer.from([0x0f, 0x01, 0x02, 0x00]));
  out.writeUInt32LE(jpeg.length - tiffStart, makeEntry + 8);
  const exifEntry = out.indexOf(Buffer.from([0x69, 0x87, 0x04, 0x00]));
  out.writeUInt32LE(jpeg.length + text.length - tiffStart, exifEntry + 8);
  return out;
}

test('Exif offsets that point past the APP1 segment read the bytes there both ways', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-heads-'));
  try {
    const file = path.join(dir, 'offsets.jpg');
    fs.writeFileSync(file, offsetsPastApp1());
    const [{ whole, packed }] = bothPaths([file]);
    const read = plain(parseExifBuffer(whole));
    assert.equal(read.make, 'Past the segment');
    assert.equal(read.fnumber, 2.5);
    assert.deepEqual(plain(parseExifBuffer(rebuildHead(packed))), read);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('damaged and odd files read the same both ways; a missing file is unreadable', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-heads-'));
  try {
    const camera = fixtureFiles(JPEG_NAME, path.join(FIXTURES, 'camera-jpeg'))[0];
    const bytes = fs.readFileSync(camera);
    const app1 = Buffer.from([0xFF, 0xE1, 0x00, 0x10, ...Buffer.from('http://ns.adobe'), 0x00]);
    const cases = {
      'empty.jpg': Buffer.alloc(0),
      'three.jpg': Buffer.from([0xFF, 0xD8, 0xFF]),
      'not-jpeg.jpg': Buffer.from('GIF89a................'),
      'cut-in-exif.jpg': bytes.subarray(0, 300),
      'cut-in-header.jpg': bytes.subarray(0, 5),
      'xmp-first.jpg': Buffer.concat([bytes.subarray(0, 2), app1, bytes.subarray(2)]),
      'zero-length.jpg': Buffer.from([0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11]),
      'no-marker.jpg': Buffer.concat([bytes.subarray(0, 2), Buffer.from([0x12, 0x34, 0x00, 0x08]), bytes.subarray(2)]),
    };
    const files = Object.entries(cases).map(([name, content]) => {
      fs.writeFileSync(path.join(dir, name), content);
      return path.join(dir, name);
    });
    files.push(path.join(dir, 'missing.jpg'));
    for (const { file, whole, packed } of bothPaths(files)) {
      if (!whole) {
        assert.equal(packed, null, file);
        continue;
      }
      assert.deepEqual(plain(parseExifBuffer(rebuildHead(packed))), plain(parseExifBuffer(whole)), file);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an answer cut short or with a range outside its head is refused', () => {
  const u32 = (...values) => Buffer.concat(values.map((v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); return b; }));
  const cases = [
    ['a count without its ranges', u32(10, 1)],
    ['bytes missing', Buffer.concat([u32(10, 1, 0, 4), Buffer.from([1, 2])])],
    ['a range past the head', Buffer.concat([u32(4, 1, 2, 4), Buffer.from([1, 2, 3, 4])])],
    ['a length cut short', Buffer.from([1, 0])],
  ];
  for (const [name, answer] of cases) assert.throws(() => unpackHeads(new Uint8Array(answer)), /metadata/, name);
  assert.deepEqual(plain(unpackHeads(new Uint8Array(u32(0xFFFFFFFF, 0, 0)))), [null, { length: 0, ranges: [] }]);
});

/** A desktop page whose host reads the real files: by range, and by the walking tool when it has the metadata service. */
function desktopPage(withMetadata) {
  const calls = [];
  const host = {
    fs: {
      readFile: async (file, { offset, length }) => {
        calls.push(['readFile', file]);
        return new Uint8Array(fs.readFileSync(file).subarray(offset, offset + length));
      },
    },
  };
  const walking = (kind, op) => async (paths) => {
    calls.push([op, ...paths]);
    return new Uint8Array(execFileSync(TOOL, [kind, ...paths], { maxBuffer: 1 << 30 }));
  };
  if (withMetadata) {
    host.metadata = { jpegHeads: walking('jpeg', 'jpegHeads'), rawHeads: walking('raw', 'rawHeads'), cr3Heads: walking('cr3', 'cr3Heads') };
  }
  const desktop = createPage(['metadata/read', 'host/host-file'], {}, { __HOST__: host });
  desktop.context.__hostFileOf = (file) => {
    const stat = fs.statSync(file);
    return desktop.run(`new HostFile(${JSON.stringify(file)}, ${JSON.stringify(path.basename(file))}, ${stat.size}, 0)`);
  };
  return { ...desktop, calls };
}

test('the desktop reader asks the host for many heads in one call and reads what the whole heads give', async () => {
  const files = fixtureFiles(JPEG_NAME);
  const walked = desktopPage(true);
  const plainReads = desktopPage(false);
  walked.context.__files = files;
  walked.run('prefetchMetadata(__files.map((f) => [__hostFileOf(f)]))');
  for (const file of files) {
    const viaHost = await walked.module('metadata/read').parseExif(walked.context.__hostFileOf(file));
    const viaHead = await plainReads.module('metadata/read').parseExif(plainReads.context.__hostFileOf(file));
    assert.deepEqual(plain(viaHost), plain(viaHead), file);
  }
  assert.deepEqual(walked.calls.map((c) => c[0]), ['jpegHeads'], 'one call for every file, no range read');
  assert.deepEqual(walked.calls[0].slice(1), files);
  assert.ok(plainReads.calls.every((c) => c[0] === 'readFile'));
});

test('the scan\'s RAW reads, under their RAW keys, come from the host\'s RAW and CR3 heads and read the same', async () => {
  const files = fixtureFiles(/\.(dng|nef|cr2|raf|rw2|cr3)$/i);
  const keyOf = (file) => `${/\.cr3$/i.test(file) ? 'cr3:' : 'raw:'}${path.basename(file).toLowerCase()}`;
  const walked = desktopPage(true);
  const plainReads = desktopPage(false);
  walked.context.__reads = files.map((file) => [file, keyOf(file)]);
  walked.run('prefetchMetadata(__reads.map(([f, key]) => [__hostFileOf(f), key]))');
  for (const file of files) {
    const viaHost = await walked.module('metadata/read').parseExif(walked.context.__hostFileOf(file), keyOf(file));
    const viaHead = await plainReads.module('metadata/read').parseExif(plainReads.context.__hostFileOf(file), keyOf(file));
    assert.deepEqual(plain(viaHost), plain(viaHead), file);
    assert.ok(viaHost.make, `${file}: a camera read`);
  }
  assert.deepEqual(walked.calls.map((c) => c[0]).sort(), ['cr3Heads', 'rawHeads'], 'one call per kind, no range read');
  assert.equal(walked.calls.flat().length - 2, files.length);
});
