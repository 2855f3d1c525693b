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
const { FIXTURES } = require('../fixtures');

const TOOL = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'tools', 'kivrana-metadata-heads');
const HEAD = 262144;

const page = createPage(['metadata/host-heads', 'metadata/jpeg']);
const unpackHeads = page.get('unpackHeads');
const rebuildHead = page.get('rebuildHead');
const parseExifBuffer = page.get('parseExifBuffer');
const plain = (value) => JSON.parse(JSON.stringify(value));

function jpegsUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return jpegsUnder(full);
    return /\.jpe?g$/i.test(e.name) ? [full] : [];
  });
}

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
  const files = jpegsUnder(FIXTURES);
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

test('damaged and odd files read the same both ways; a missing file is unreadable', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-heads-'));
  try {
    const camera = jpegsUnder(path.join(FIXTURES, 'camera-jpeg'))[0];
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
  if (withMetadata) {
    host.metadata = {
      jpegHeads: async (paths) => {
        calls.push(['jpegHeads', ...paths]);
        return new Uint8Array(execFileSync(TOOL, ['jpeg', ...paths], { maxBuffer: 1 << 30 }));
      },
    };
  }
  const desktop = createPage(['metadata/read', 'host/host-file'], {}, { __HOST__: host });
  desktop.context.__hostFileOf = (file) => {
    const stat = fs.statSync(file);
    return desktop.run(`new HostFile(${JSON.stringify(file)}, ${JSON.stringify(path.basename(file))}, ${stat.size}, 0)`);
  };
  return { ...desktop, calls };
}

test('the desktop reader asks the host for many heads in one call and reads what the whole heads give', async () => {
  const files = jpegsUnder(FIXTURES);
  const walked = desktopPage(true);
  const plainReads = desktopPage(false);
  walked.context.__files = files;
  walked.run('prefetchMetadata(__files.map((f) => [__hostFileOf(f)]))');
  for (const file of files) {
    const viaHost = await walked.get('parseExif')(walked.context.__hostFileOf(file));
    const viaHead = await plainReads.get('parseExif')(plainReads.context.__hostFileOf(file));
    assert.deepEqual(plain(viaHost), plain(viaHead), file);
  }
  assert.deepEqual(walked.calls.map((c) => c[0]), ['jpegHeads'], 'one call for every file, no range read');
  assert.deepEqual(walked.calls[0].slice(1), files);
  assert.ok(plainReads.calls.every((c) => c[0] === 'readFile'));
});
