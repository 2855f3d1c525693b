'use strict';
// RAW, RAF and CR3 heads through the host: the metadata service's packed
// bytes, rebuilt into a head, read exactly as the head read whole, over every
// RAW fixture, containers built around every camera JPEG, and damaged and
// truncated copies of them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { createPage, ROOT } = require('./harness');
const { FIXTURES, fixtureFiles } = require('../fixtures');
const { buildRaf, buildTiff, TYPE } = require('./tiff-writer');

const TOOL = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'tools', 'kivrana-metadata-heads');
const HEAD = { raw: 4194304, cr3: 2097152 };

const page = createPage(['metadata/host-heads', 'metadata/raw-search', 'metadata/cr3']);
const unpackHeads = page.get('unpackHeads');
const rebuildHead = page.get('rebuildHead');
const READERS = { raw: page.get('parseTiffRawBuffer'), cr3: page.get('parseCr3Buffer') };
const plain = (value) => JSON.parse(JSON.stringify(value));

const kindOf = (file) => (/\.cr3$/i.test(file) ? 'cr3' : 'raw');

/** Each file read both ways: its rebuilt host head and its whole head, with the bytes sent. */
function bothPaths(kind, files) {
  const answer = new Uint8Array(execFileSync(TOOL, [kind, ...files], { maxBuffer: 1 << 30 }));
  const packed = unpackHeads(answer);
  assert.equal(packed.length, files.length);
  return files.map((file, i) => ({
    file,
    whole: new Uint8Array(fs.readFileSync(file).subarray(0, HEAD[kind])),
    packed: packed[i],
    sent: packed[i].ranges.reduce((n, r) => n + r.bytes.length, 0),
  }));
}

/** Asserts both paths give the same record for every file; returns the bytes sent and the heads' bytes. */
function assertSameReads(files) {
  let sent = 0;
  let heads = 0;
  for (const kind of ['raw', 'cr3']) {
    const ofKind = files.filter((file) => kindOf(file) === kind);
    if (ofKind.length === 0) continue;
    for (const { file, whole, packed, sent: n } of bothPaths(kind, ofKind)) {
      const rebuilt = rebuildHead(packed);
      assert.equal(rebuilt.length, whole.length, file);
      assert.deepEqual(plain(READERS[kind](rebuilt)), plain(READERS[kind](whole)), file);
      sent += n;
      heads += whole.length;
    }
  }
  return { sent, heads };
}

function withFolder(run) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-raw-heads-'));
  try {
    return run(dir);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const rawFixtures = () => fixtureFiles(/\.(dng|nef|cr2|arw|pef|orf|rw2|raf|cr3)$/i);

/** A TIFF-based RAW body naming no camera: IFD0 points at the preview (a camera JPEG), another JPEG follows. */
function tiffContainer(preview, other, le) {
  const head = (offset) => buildTiff({ le, ifd0: [
    { tag: 0x201, type: TYPE.LONG, value: offset },
    { tag: 0x202, type: TYPE.LONG, value: preview.length },
  ] });
  return Buffer.concat([head(head(0).length), preview, other]);
}

test('every RAW fixture reads the same from the host\'s bytes as from its head, and less is sent', () => {
  const files = rawFixtures();
  assert.ok(files.length >= 10, `${files.length} RAW files`);
  assert.ok(files.some((f) => /\.cr3$/i.test(f)) && files.some((f) => /\.raf$/i.test(f)));
  const { sent, heads } = assertSameReads(files);
  assert.ok(sent < heads / 4, `${sent} of ${heads} bytes sent`);
});

test('containers around every camera JPEG, found by the search for embedded blocks, read the same both ways', () => {
  withFolder((dir) => {
    const jpegs = fixtureFiles(/\.jpe?g$/i, path.join(FIXTURES, 'camera-jpeg'));
    const files = jpegs.flatMap((jpeg, i) => {
      const bytes = fs.readFileSync(jpeg);
      const other = fs.readFileSync(jpegs[(i + 1) % jpegs.length]);
      const name = path.basename(jpeg, path.extname(jpeg));
      const made = [
        [`${name}.nef`, tiffContainer(bytes, other, true)],
        [`${name}.pef`, tiffContainer(bytes, other, false)],
        [`${name}.raf`, buildRaf({ jpeg: bytes, cfa: Buffer.alloc(4096, 0x11) })],
      ];
      return made.map(([file, content]) => {
        fs.writeFileSync(path.join(dir, file), content);
        return path.join(dir, file);
      });
    });
    const { sent, heads } = assertSameReads(files);
    assert.ok(sent < heads / 4, `${sent} of ${heads} bytes sent`);
  });
});

/** Positions spread over the bytes the host keeps of a file: where damage changes what the reader reads. */
function keptPositions(kind, file, count) {
  const [packed] = unpackHeads(new Uint8Array(execFileSync(TOOL, [kind, file], { maxBuffer: 1 << 30 })));
  const kept = packed.ranges.flatMap(({ offset, bytes }) => Array.from(bytes, (_, k) => offset + k));
  return Array.from({ length: Math.min(count, kept.length) }, (_, k) => kept[Math.floor((k * kept.length) / count)]);
}

test('damaged and truncated RAW files read the same both ways', () => {
  withFolder((dir) => {
    const files = [];
    const write = (name, content) => {
      fs.writeFileSync(path.join(dir, name), content);
      files.push(path.join(dir, name));
    };
    for (const fixture of rawFixtures()) {
      const bytes = fs.readFileSync(fixture);
      const base = path.basename(fixture);
      for (const cut of [7, 100, 1000, Math.floor(bytes.length / 3), Math.floor(bytes.length / 2)]) {
        write(`cut${cut}-${base}`, bytes.subarray(0, cut));
      }
      for (const at of keptPositions(kindOf(fixture), fixture, 60)) {
        for (const change of [0xFF, 0x01, 0x80]) {
          const damaged = Buffer.from(bytes);
          damaged[at] ^= change;
          write(`at${at}x${change}-${base}`, damaged);
        }
      }
    }
    assert.ok(files.length > 1000, `${files.length} damaged files`);
    assertSameReads(files);
  });
});
