'use strict';
// Damaged and hostile input: truncated and bit-flipped fixture files, and crafted buffers that would
// make an unbounded reader loop, all finish without throwing.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TYPE, buildTiff, loadReader } = require('./tiff-writer.js');

const { FIXTURES } = require('../fixtures');
const page = loadReader();
const READERS = {
  jpeg: page.module('metadata/jpeg').parseExifBuffer,
  raw: page.module('metadata/raw-search').parseTiffRawBuffer,
  cr3: page.module('metadata/cr3').parseCr3Buffer,
};

function readerFor(name) {
  const ext = path.extname(name).slice(1).toLowerCase();
  if (ext === 'cr3') return 'cr3';
  return ['jpg', 'jpeg', 'crw'].includes(ext) ? 'jpeg' : 'raw';
}

function fixtureFiles() {
  return ['camera-jpeg', 'reduced', 'raw'].flatMap((dir) => fs.readdirSync(path.join(FIXTURES, dir))
    .map((name) => path.join(FIXTURES, dir, name)));
}

// mulberry32: a small seeded generator, so every run flips the same bytes
function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function assertReads(kind, bytes, label) {
  let r;
  assert.doesNotThrow(() => { r = READERS[kind](bytes); }, label);
  assert.equal(typeof r, 'object', label);
}

test('truncated fixture files never throw', { timeout: 120000 }, () => {
  for (const file of fixtureFiles()) {
    const bytes = fs.readFileSync(file);
    const kind = readerFor(file);
    const head = Math.min(bytes.length, 262144);
    const lengths = new Set([0, 1, 2, 3, 4, 7, 8, 9, 12, 16, 100, 101]);
    for (let i = 1; i < 40; i++) lengths.add(Math.floor((head * i) / 40));
    for (let n = 1; n <= 24; n++) lengths.add(Math.max(0, bytes.length - n)); // the tail of small files
    for (const n of lengths) assertReads(kind, bytes.subarray(0, Math.min(n, bytes.length)), `${path.basename(file)} cut at ${n}`);
  }
});

test('fixture files with flipped bytes never throw', { timeout: 120000 }, () => {
  const random = prng(20261219);
  for (const file of fixtureFiles()) {
    const original = fs.readFileSync(file);
    const kind = readerFor(file);
    const span = Math.min(original.length, 65536); // the metadata lies near the start
    for (let round = 0; round < 30; round++) {
      const bytes = Buffer.from(original);
      const flips = 1 + Math.floor(random() * 8);
      for (let i = 0; i < flips; i++) bytes[Math.floor(random() * span)] ^= 1 << Math.floor(random() * 8);
      assertReads(kind, bytes, `${path.basename(file)} round ${round}`);
    }
  }
});

test('crafted buffers end within the work budget', { timeout: 60000 }, () => {
  const MiB = 1024 * 1024;
  // every 16 bytes a TIFF signature whose IFD claims 65535 entries running over the following blocks
  const signatures = Buffer.alloc(4 * MiB);
  for (let p = 0; p + 16 <= signatures.length; p += 16) {
    signatures.write('II*\0', p, 'latin1');
    signatures.writeUInt32LE(8, p + 4);
    signatures.writeUInt16LE(0xFFFF, p + 8);
  }
  assertReads('raw', signatures, 'TIFF signatures everywhere');

  // a directory of 0xFFFF make entries that all point at one long text without NUL
  const text = { tag: 0x010F, type: TYPE.ASCII, count: 3 * MiB, offset: 0 };
  const manyTexts = buildTiff({ ifd0: Array.from({ length: 4000 }, () => text) });
  const body = Buffer.concat([manyTexts, Buffer.alloc(3 * MiB, 0x41)]);
  for (let i = 0; i < 4000; i++) body.writeUInt32LE(manyTexts.length, 8 + 2 + 12 * i + 8);
  body.writeUInt16LE(0xFFFF, 8);
  assertReads('raw', body, 'repeated long texts');

  // JPEG start markers everywhere, each with a run of tiny Exif segments
  const jpegs = Buffer.alloc(4 * MiB);
  for (let p = 0; p + 4 <= jpegs.length; p += 4) jpegs.writeUInt32BE(p % 64 === 0 ? 0xFFD8FFE1 : 0xFFE10002, p);
  assertReads('raw', jpegs, 'JPEG signatures everywhere');
  assertReads('jpeg', jpegs, 'one JPEG with a million segments');
});
