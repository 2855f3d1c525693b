'use strict';
// RAW previews of real containers: the shared RAW fixtures and containers of
// each RAW kind built around camera JPEGs. The chosen preview is the image
// exiftool extracts as the preview; decoding is the frame-header fake.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { FIXTURES } = require('../fixtures');
const { buildRaf, buildTiff, TYPE } = require('./tiff-writer');
const { openExtraction, rawFile, rawItem, readFake, bytesOf } = require('./raw-preview-fakes');

const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;
const RAW = path.join(FIXTURES, 'raw');
const CAMERA = path.join(FIXTURES, 'camera-jpeg');

/** exiftool's preview of a file (the first of these tags it finds), without the padding some containers add after it. */
function exiftoolPreview(file) {
  for (const tag of ['-PreviewImage', '-JpgFromRaw', '-OtherImage']) {
    const bytes = execFileSync('exiftool', ['-b', tag, file], { maxBuffer: 1 << 28 });
    if (bytes.length) return bytes.subarray(0, bytes.lastIndexOf(Buffer.from([0xFF, 0xD9])) + 2);
  }
  return null;
}

async function extractFile(file) {
  const page = openExtraction();
  const item = rawItem(path.basename(file).toLowerCase(), rawFile(path.basename(file), fs.readFileSync(file)));
  const blob = await page.run('extractRawPreview')(item);
  return { item, preview: blob && await bytesOf(blob) };
}

/** A TIFF-based RAW body: IFD0 points at the preview (a camera JPEG), a second camera JPEG follows. */
function tiffContainer(preview, other) {
  const head = (offset) => buildTiff({ ifd0: [
    { tag: 0x10f, type: TYPE.ASCII, value: 'Test' },
    { tag: 0x201, type: TYPE.LONG, value: offset },
    { tag: 0x202, type: TYPE.LONG, value: preview.length },
  ] });
  return Buffer.concat([head(head(0).length), preview, other]);
}

/** A copy of a CR3 whose body (IFD0 in the CMT1 box) says the given orientation. */
function withCr3Orientation(cr3, orientation) {
  const bytes = Buffer.from(cr3);
  const tiff = bytes.indexOf('CMT1', 0, 'latin1') + 4;
  const le = bytes.toString('latin1', tiff, tiff + 2) === 'II';
  const u16 = (at) => (le ? bytes.readUInt16LE(at) : bytes.readUInt16BE(at));
  const ifd0 = tiff + (le ? bytes.readUInt32LE(tiff + 4) : bytes.readUInt32BE(tiff + 4));
  for (let k = 0; k < u16(ifd0); k += 1) {
    const entry = ifd0 + 2 + 12 * k;
    if (u16(entry) !== 0x112) continue;
    if (le) bytes.writeUInt16LE(orientation, entry + 8); else bytes.writeUInt16BE(orientation, entry + 8);
    return bytes;
  }
  throw new Error('no orientation entry in CMT1');
}

test('the shared RAW fixtures give exiftool\'s preview', { skip: !hasExiftool && 'no exiftool' }, async () => {
  for (const name of ['canon_eos_6d.dng', 'Canon-R6-pruned.CR3']) {
    const file = path.join(RAW, name);
    const { item, preview } = await extractFile(file);
    assert.ok(preview && preview.equals(exiftoolPreview(file)), name);
    const frame = readFake(preview);
    assert.deepEqual([item.prevW, item.prevH], [frame.w, frame.h], name);
    assert.ok(item.prevThumbBlob.size < preview.length, `${name}: a smaller thumbnail source`);
  }
  // These two are JPEG files under a RAW name: the largest JPEG in them is the file itself, and
  // exiftool's preview is the smaller one nested in it.
  for (const name of ['nikon-issue247-1.nef', 'nikon-issue247-2.nef']) {
    const file = path.join(RAW, name);
    const whole = fs.readFileSync(file);
    const { item, preview } = await extractFile(file);
    assert.ok(preview.equals(whole), name);
    const segments = openExtraction().run('scanEmbeddedJpegs')(new Uint8Array(whole));
    assert.ok(segments.some((s) => whole.subarray(s.start, s.end).equals(exiftoolPreview(file))), `${name}: exiftool's preview found`);
    assert.deepEqual([item.prevW, item.prevH], [2000, 3008]);
  }
  // Its preview was removed: exiftool finds none, and neither does the scan.
  const { item } = await extractFile(path.join(RAW, 'IMG_1361.dng'));
  assert.equal(exiftoolPreview(path.join(RAW, 'IMG_1361.dng')), null);
  assert.deepEqual([item.prevBlob, item.prevFailed], [null, true]);
});

test('a RAW-only DNG that names only its thumbnail\'s size takes its preview\'s, whether its metadata is read first or last', async () => {
  const file = path.join(RAW, 'canon_eos_6d.dng');
  const size = (item) => [item.fullW, item.fullH];
  const runs = [['page', 'metadata first'], ['page', 'preview first'], ['host', 'metadata first'], ['host', 'preview first']];
  for (const [decoder, order] of runs) {
    const page = openExtraction(decoder);
    const item = rawItem('6d', rawFile('6d.dng', fs.readFileSync(file)));
    const readMetadata = async () => page.run('setFullDims')(item, await page.run('parseExif')(item.raws[0].file, 'raw:6d'));
    if (order === 'metadata first') {
      await readMetadata();
      assert.deepEqual(size(item), [256, 171], 'its first directory is the thumbnail');
    }
    await page.run('extractRawPreview')(item);
    if (order === 'preview first') await readMetadata();
    assert.deepEqual(size(item), [1024, 683], `${decoder} decoder, ${order}`);
  }
  // Beside a JPEG the preview is not what is shown: the read size stands.
  const page = openExtraction();
  const paired = { ...rawItem('6d', rawFile('6d.dng', fs.readFileSync(file))), jpg: { name: '6d.jpg' }, prevW: 1024, prevH: 683 };
  page.run('setFullDims')(paired, { px: 256, py: 171 });
  assert.deepEqual(size(paired), [256, 171]);
});

test('a container of each RAW kind around camera JPEGs gives exiftool\'s preview', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-rawprev-'));
  try {
    const preview = fs.readFileSync(path.join(CAMERA, 'Nikon_D5000.jpg'));
    const other = fs.readFileSync(path.join(CAMERA, 'Pentax_Optio_S4.jpg'));
    const containers = ['dng', 'nef', 'cr2', 'arw', 'pef', 'orf', 'rw2']
      .map((ext) => [`photo.${ext}`, tiffContainer(preview, other)])
      .concat([['photo.raf', buildRaf({ jpeg: preview, cfa: Buffer.alloc(4096, 0x11) })]]);
    for (const [name, bytes] of containers) {
      const file = path.join(dir, name);
      fs.writeFileSync(file, bytes);
      const theirs = exiftoolPreview(file);
      assert.ok(theirs && theirs.equals(preview), `${name}: exiftool reads the container`);
      const { item, preview: ours } = await extractFile(file);
      assert.ok(ours.equals(theirs), name);
      assert.ok(item.prevThumbBlob && item.prevThumbBlob.size < preview.length, `${name}: thumbnail source`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('orientation 6 turns the 1620 × 1080 preview of a CR3 upright, with its thumbnail', { skip: !hasExiftool && 'no exiftool' }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-rawprev-'));
  try {
    const file = path.join(dir, 'turned.CR3');
    fs.writeFileSync(file, withCr3Orientation(fs.readFileSync(path.join(RAW, 'Canon-R6-pruned.CR3')), 6));
    assert.equal(execFileSync('exiftool', ['-s3', '-n', '-Orientation', file], { encoding: 'utf8' }).trim(), '6');
    const { item, preview } = await extractFile(file);
    assert.deepEqual([item.prevW, item.prevH], [1080, 1620]);
    const turned = readFake(preview);
    assert.deepEqual([turned.w, turned.h], [1080, 1620]);
    const thumb = readFake(await bytesOf(item.prevThumbBlob));
    assert.deepEqual([thumb.w, thumb.h], [120, 160]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
