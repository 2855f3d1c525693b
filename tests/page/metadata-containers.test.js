'use strict';
// CR3 boxes and CMT blocks, RAF, the TIFF-type RAW search, the completeness score and parseExif
// (read sizes and cache), on byte fixtures built here.
const test = require('node:test');
const assert = require('node:assert/strict');
const {
  TYPE, buildTiff, dms, buildJpeg, box, box64, box0, uuidBox, buildRaf, countingFile, loadReader, plain,
} = require('./tiff-writer.js');

const page = loadReader();
const findCmtBoxes = page.get('findCmtBoxes');
const parseCr3Buffer = (b) => plain(page.module('metadata/cr3').parseCr3Buffer(b));
const parseTiffRawBuffer = (b) => plain(page.module('metadata/raw-search').parseTiffRawBuffer(b));
const exifScore = page.module('metadata/score').exifScore;

const ascii = (tag, value) => ({ tag, type: TYPE.ASCII, value });
const MiB = 1024 * 1024;

// ---- CR3 ----

const cmt1 = (le = true) => buildTiff({ le, ifd0: [ascii(0x010F, 'Canon'), ascii(0x0110, 'Canon EOS R6'),
  { tag: 0x0112, type: TYPE.SHORT, value: 8 }, ascii(0x0132, '2021:01:01 00:00:00'),
  { tag: 0x0100, type: TYPE.SHORT, value: 99 }] });
const cmt2 = (le = true) => buildTiff({ le, ifd0: [{ tag: 0x829A, type: TYPE.RATIONAL, value: [1, 4] },
  { tag: 0x8827, type: TYPE.SHORT, value: 100 }, ascii(0x9003, '2021:05:12 12:21:21'),
  { tag: 0xA002, type: TYPE.LONG, value: 6000 }, ascii(0xA434, 'RF70-200mm'), ascii(0xA430, '')] });
const cmt3 = () => buildTiff({ ifd0: [{ tag: 0x0001, type: TYPE.SHORT, value: 1 }] });
const cmt4 = () => buildTiff({ ifd0: [ascii(1, 'S'), { tag: 2, ...dms(10, 30, 0) }, ascii(3, 'E'),
  { tag: 4, ...dms(20, 0, 0) }] });
const ftyp = () => box('ftyp', Buffer.from('crx \0\0\0\x01', 'latin1'));
const cr3 = (...inner) => Buffer.concat([ftyp(), box('moov', uuidBox(...inner))]);
const cmtBoxes = (le) => [box('CMT1', cmt1(le)), box('CMT2', cmt2(le)), box('CMT3', cmt3()), box('CMT4', cmt4())];

test('CR3: the CMT blocks inside moov/uuid give the standard fields', () => {
  for (const le of [true, false]) {
    const r = parseCr3Buffer(cr3(...cmtBoxes(le)));
    assert.deepEqual(r, {
      _cmt3: true, make: 'Canon', model: 'Canon EOS R6', orientation: 8, datetime: '2021:05:12 12:21:21',
      exposure: 0.25, iso: 100, px: 6000, lens: 'RF70-200mm', latRef: 'S', lat: -10.5, lonRef: 'E', lon: 20,
      makerNote: true, mnSize: cmt3().length, mnTags: [{ tag: 1, type: 3, count: 1 }],
    }, `${le ? 'II' : 'MM'}: ImageWidth is not read; an empty owner is missing`);
  }
});

const deep = (inner) => box('moov', box('trak', box('mdia', box('minf', box('trak', inner)))));

test('CR3 box walk: size forms and overruns', () => {
  // CMT1 lies too deep for the walk: it is found only when the walk misses CMT3 and the scan runs
  const hidden = deep(box('CMT1', cmt1()));
  const walked = (bytes) => !('CMT1' in plain(findCmtBoxes(Buffer.concat([bytes, hidden]))));
  const cmt3Box = box('CMT3', cmt3());
  const cases = [
    ['32-bit sizes', Buffer.concat([ftyp(), box('moov', cmt3Box)]), true],
    ['64-bit size', Buffer.concat([ftyp(), box64('moov', cmt3Box)]), true],
    ['64-bit size with a high word ends the level', Buffer.concat([box64('free', Buffer.alloc(8), 1), box('moov', cmt3Box)]), false],
    ['64-bit size past the buffer ends the level', Buffer.concat([box('moov', cmt3Box), Buffer.from([0, 0, 0, 1, 0x66, 0x72, 0x65, 0x65])]), true],
    ['size smaller than its header ends the level', Buffer.concat([Buffer.from([0, 0, 0, 4, 0x66, 0x72, 0x65, 0x65]), box('moov', cmt3Box)]), false],
    ['size 0 runs to the end of the range', Buffer.concat([ftyp(), box0('uuid', Buffer.concat([Buffer.alloc(16, 0x85), cmt3Box]))]), true],
    ['uuid skips its 16-byte id', Buffer.concat([ftyp(), box('moov', uuidBox(cmt3Box))]), true],
    ['other boxes are not entered', Buffer.concat([ftyp(), box('udta', cmt3Box)]), false],
  ];
  for (const [name, bytes, found] of cases) assert.equal(walked(bytes), found, name);

  // a box that runs past its range: by 8 bytes it is taken, cut at the range end; by 9 the level ends
  const overrun = (extra) => {
    const moov = box('moov', box('CMT3', cmt3()));
    moov.writeUInt32BE(moov.readUInt32BE(8) + extra, 8);
    return Buffer.concat([moov, Buffer.alloc(16)]);
  };
  const rangeEnd = overrun(8).readUInt32BE(0);
  assert.deepEqual(plain(findCmtBoxes(overrun(8))).CMT3, { start: 16, end: rangeEnd });
  assert.deepEqual(plain(findCmtBoxes(overrun(9))).CMT3, { start: 16, end: rangeEnd + 9 }, 'found by the scan instead');

  // the first box of a name wins
  const twice = plain(findCmtBoxes(box('moov', box('CMT1', cmt1()), box('CMT1', Buffer.alloc(20)))));
  assert.equal(twice.CMT1.start, 16);
});

test('CR3: deep nesting is found only by the fallback scan, and only without CMT3', () => {
  const r = parseCr3Buffer(Buffer.concat([ftyp(), deep(Buffer.concat([box('CMT1', cmt1()), box('CMT3', cmt3())]))]));
  assert.equal(r.make, 'Canon', 'found by the scan');
  assert.equal(r._cmt3, true);
  const withCmt3 = parseCr3Buffer(Buffer.concat([cr3(box('CMT3', cmt3())), deep(box('CMT1', cmt1()))]));
  assert.equal(withCmt3.make, undefined, 'the walk found CMT3, so no scan');
});

test('CMT blocks: header checks, directory limits, value rules', () => {
  const bad = cmt1();
  bad.writeUInt16LE(43, 2);
  const r = parseCr3Buffer(cr3(box('CMT1', bad), box('CMT2', cmt2())));
  assert.equal(r.make, undefined, 'a header saying 43 is ignored');
  assert.equal(r.iso, 100, 'the other blocks are read');

  const badCmt3 = cmt3();
  badCmt3.write('XX', 0, 'latin1');
  assert.deepEqual(parseCr3Buffer(cr3(box('CMT3', badCmt3))), { _cmt3: true }, 'an invalid CMT3 gives no makerNote');

  const values = buildTiff({ ifd0: [
    ascii(0x0132, '2020:01:01 00:00:00'), ascii(0x0132, '2021:01:01 00:00:00'), // only while missing
    { tag: 0x829D, type: TYPE.RATIONAL, value: [28, 0] }, // zero denominator: missing
    { tag: 0x829A, type: TYPE.SRATIONAL, value: [-1, 2] },
    { tag: 0xA005, type: TYPE.LONG, value: 0 },
    { tag: 0x8769, type: TYPE.LONG, value: 8 }, // points back at this directory: skipped as seen
  ] });
  assert.deepEqual(parseCr3Buffer(cr3(box('CMT1', values))), { datetime: '2020:01:01 00:00:00', exposure: -0.5 });

  const eachEntry = page.module('metadata/cr3').eachEntry;
  const readBox = page.get('readBox');
  // a chain of Exif pointers: at most 4 directories are taken
  const chain = [];
  for (let i = 0; i < 6; i++) chain.push({ tag: 0x8769, type: TYPE.LONG, offset: 8 + i * 18 + 18 });
  const dirs = Buffer.concat([Buffer.from('II*\0\x08\0\0\0', 'latin1'), ...chain.map((e) => {
    const d = Buffer.alloc(18);
    d.writeUInt16LE(1, 0);
    d.writeUInt16LE(e.tag, 2); d.writeUInt16LE(e.type, 4); d.writeUInt32LE(1, 6); d.writeUInt32LE(e.offset, 10);
    return d;
  }), Buffer.alloc(40)]);
  const ctx = readBox(dirs, { start: 0, end: dirs.length });
  let visited = 0;
  eachEntry(ctx, () => { visited += 1; });
  assert.equal(visited, 4);

  const huge = cmt1();
  huge.writeUInt16LE(401, 8);
  assert.deepEqual(parseCr3Buffer(cr3(box('CMT1', huge))), {}, 'more than 400 entries: directory skipped');
});

test('CR3: the Canon block hook runs unless the make is another maker', () => {
  const reader = loadReader();
  const calls = [];
  reader.context.calls = calls;
  reader.run('parseCanonCmt3 = (ctx, out) => calls.push([ctx.tiffStart, ctx.le, out.make ?? null]);');
  const make = (m) => box('CMT1', buildTiff({ ifd0: [ascii(0x010F, m)] }));
  for (const [blocks, expected] of [
    [[make('Canon'), box('CMT3', cmt3())], 'Canon'],
    [[box('CMT3', cmt3())], null],
    [[make('NIKON'), box('CMT3', cmt3())], undefined],
  ]) {
    calls.length = 0;
    const bytes = cr3(...blocks);
    const r = plain(reader.module('metadata/cr3').parseCr3Buffer(bytes));
    assert.equal(r.makerNote, true);
    assert.equal(calls.length ? calls[0][2] : undefined, expected);
    assert.equal(r.errors, undefined);
  }

  reader.run("parseCanonCmt3 = () => { throw new RangeError('offset outside the bounds'); };");
  const r = plain(reader.module('metadata/cr3').parseCr3Buffer(cr3(make('Canon'), box('CMT3', cmt3()))));
  assert.equal(r.make, 'Canon', 'a failing block reader leaves the standard fields');
  assert.deepEqual(r.errors, ['CMT3: RangeError: offset outside the bounds'], 'and names the block and the failure');
});

// ---- RAF and the TIFF-type RAW search ----

const richTiff = (extra = []) => buildTiff({ ifd0: [ascii(0x010F, 'FUJIFILM'), ascii(0x0110, 'X-T5'), ...extra],
  exif: [ascii(0x9003, '2024:01:01 10:00:00'), { tag: 0x8827, type: TYPE.SHORT, value: 200 }] });

test('RAF: the embedded JPEG at offset 84 and the CFA header at 92', () => {
  const raf = buildRaf({ jpeg: buildJpeg({ tiffs: [richTiff()], sof: { w: 160, h: 120 } }) });
  const r = parseTiffRawBuffer(raf);
  assert.equal(r.model, 'X-T5');
  assert.equal(r.imgW, 160);

  // a TIFF-type CFA header is tried too
  const cfa = buildRaf({ jpeg: buildJpeg({}), cfa: richTiff() });
  assert.equal(parseTiffRawBuffer(cfa).iso, 200);

  // a frame header that only the RAF offset leads to: no signature scan finds it
  const rafOfLength = (length) => {
    const bytes = Buffer.alloc(length);
    bytes.write('FUJIFILM', 0, 'latin1');
    bytes.writeUInt32BE(20, 84);
    Buffer.from([0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 16, 0, 32]).copy(bytes, 20);
    return bytes;
  };
  assert.deepEqual(parseTiffRawBuffer(rafOfLength(101)), { imgH: 16, imgW: 32 });
  assert.deepEqual(parseTiffRawBuffer(rafOfLength(100)), {}, 'exactly 100 bytes is never a RAF');
});

test('RAW search: the start TIFF, then signature scans, best score wins', () => {
  const weak = buildTiff({ ifd0: [{ tag: 0x0112, type: TYPE.SHORT, value: 1 }] });
  const strong = richTiff([ascii(0x013B, 'found')]);
  const pad = Buffer.alloc(64);
  const cases = [
    ['a good TIFF at the start ends the search', Buffer.concat([richTiff(), pad, strong]), undefined],
    ['a weak start: the TIFF-signature scan', Buffer.concat([weak, pad, strong]), 'found'],
    ['a weak start: the JPEG-signature scan', Buffer.concat([weak, pad, buildJpeg({ tiffs: [strong] })]), 'found'],
    ['ties keep the earlier interpretation', Buffer.concat([weak, pad, richTiff(), pad, strong]), undefined],
  ];
  for (const [name, bytes, artist] of cases) assert.equal(parseTiffRawBuffer(bytes).artist, artist, name);
  assert.deepEqual(parseTiffRawBuffer(Buffer.from('no structure in here at all')), {});
});

test('RAW search: focus points from another structure of compatible make', () => {
  const reader = loadReader();
  // stand-in maker-note reader: the note's first byte says what the structure carries
  reader.run(`parseOtherMN = (entryPos, t) => {
    const kind = t.v.getUint8(t.tiffStart + t.u32(entryPos + 8));
    t.out.makerNote = true;
    if (kind === 1) t.out._panaAfInvalid = true;
    if (kind === 2) { t.out.af = { display: [{ x: 0.5, y: 0.5 }] }; t.out.afInfo = { tag: 'preview' }; t.out.pentaxAfCode = 7; }
  };`);
  const withNote = (make, kind, extra = []) => buildTiff({
    ifd0: [ascii(0x010F, make), ascii(0x0110, 'DC-G9'), ...extra],
    exif: [ascii(0x9003, '2024:01:01 10:00:00'), { tag: 0x927C, type: TYPE.UNDEFINED, value: [kind, 0, 0, 0, 0, 0, 0, 0] }],
  });
  const search = (bytes) => plain(reader.module('metadata/raw-search').parseTiffRawBuffer(bytes));
  const pad = Buffer.alloc(64);

  const body = withNote('Panasonic', 1, [{ tag: 0x0112, type: TYPE.SHORT, value: 1 }]);
  const r = search(Buffer.concat([body, pad, buildJpeg({ tiffs: [withNote('Panasonic', 2)] })]));
  assert.equal(r.orientation, 1, 'the body stays the best');
  assert.equal(r._panaAfInvalid, true);
  assert.deepEqual(r.af, { display: [{ x: 0.5, y: 0.5 }] });
  assert.equal(r.afInfo.tag, 'preview');
  assert.equal(r.pentaxAfCode, 7);

  const other = search(Buffer.concat([body, pad, buildJpeg({ tiffs: [withNote('Leica', 2)] })]));
  assert.equal(other.af, undefined, 'makes that do not match give no points');
  const contained = search(Buffer.concat([body, pad, buildJpeg({ tiffs: [withNote('PANASONIC Corp', 2)] })]));
  assert.ok(contained.af, 'one make containing the other is compatible');
});

// ---- score ----

test('completeness score', () => {
  const core = { make: 'Canon', model: 'R5', datetime: '2024:01:01 00:00:00', lat: 0, lon: 0 };
  const cases = [
    ['a missing record', null, -1],
    ['the empty record', {}, 0],
    ['make, model, date and GPS', core, 8],
    ['everything', { ...core, focal: 50, iso: 100, lens: 'RF', px: 10, py: 10, makerNote: true }, 13],
    ['empty, zero and false do not count', { make: '', model: '', focal: 0, iso: 0, px: 10, py: 0, makerNote: false }, 0],
    ['one coordinate does not count', { lat: 1 }, 0],
  ];
  for (const [name, r, expected] of cases) assert.equal(exifScore(r), expected, name);
});

// ---- parseExif: read sizes and cache ----

const padTo = (bytes, size) => Buffer.concat([bytes, Buffer.alloc(size - bytes.length)]);

function rawWithScore(score, size) {
  // make (2) + ISO (1) = 3; make = 2
  const exif = score >= 3 ? [{ tag: 0x8827, type: TYPE.SHORT, value: 100 }] : null;
  return padTo(buildTiff({ ifd0: [ascii(0x010F, 'NIKON')], exif }), size);
}

test('parseExif: read sizes per kind', async () => {
  const cases = [
    ['JPEG: the first 256 KiB', 'a.jpg', Buffer.concat([buildJpeg({}), Buffer.alloc(MiB)]), [[0, 262144]]],
    ['RAW of 4 MiB with a low score: read once', 'a.nef', rawWithScore(2, 4 * MiB), [[0, 4 * MiB]]],
    ['RAW over 4 MiB with score 3: read once', 'a.nef', rawWithScore(3, 4 * MiB + 1), [[0, 4 * MiB]]],
    ['RAW over 4 MiB with score 2: read whole', 'a.nef', rawWithScore(2, 4 * MiB + 1), [[0, 4 * MiB], [0, 4 * MiB + 1]]],
    ['CR3 of 2 MiB without CMT3: read once', 'a.CR3', padTo(cr3(box('CMT1', cmt1())), 2 * MiB), [[0, 2 * MiB]]],
    ['CR3 over 2 MiB without CMT3: read whole', 'a.cr3', Buffer.alloc(2 * MiB + 1), [[0, 2 * MiB], [0, 2 * MiB + 1]]],
    ['CR3 with CMT3 in the head: read once', 'a.cr3', Buffer.concat([cr3(...cmtBoxes(true)), Buffer.alloc(3 * MiB)]), [[0, 2 * MiB]]],
  ];
  for (const [name, fileName, bytes, reads] of cases) {
    const reader = loadReader();
    const file = countingFile(fileName, bytes);
    await reader.module('metadata/read').parseExif(file);
    assert.deepEqual(file.reads, reads, name);
  }
});

test('parseExif: the whole-file pass of a huge file reads at most 128 MiB from its start', async () => {
  for (const [fileName, head] of [['a.nef', rawWithScore(2, 4 * MiB)], ['a.cr3', Buffer.alloc(2 * MiB)]]) {
    const file = countingFile(fileName, head);
    file.size = 1024 * MiB;  // a sparse 1 GiB file: only its size matters here
    await loadReader().get('parseExif')(file);
    assert.deepEqual(file.reads, [[0, head.length], [0, 128 * MiB]], fileName);
  }
});

test('parseExif: the whole RAW file wins only with a strictly higher score', async () => {
  const head = rawWithScore(2, 4 * MiB);
  const cases = [
    ['higher', richTiff(), 'X-T5'],
    ['equal', buildTiff({ ifd0: [ascii(0x0110, 'other')] }), undefined],
  ];
  for (const [name, tail, model] of cases) {
    const reader = loadReader();
    const r = await reader.module('metadata/read').parseExif(countingFile('a.raf', Buffer.concat([head, Buffer.alloc(8), tail])));
    assert.equal(r.model, model, name);
    assert.equal(r.make, model ? 'FUJIFILM' : 'NIKON', name);
  }
});

test('parseExif: kinds, cache keys and failures', async () => {
  const reader = loadReader();
  const parseExif = reader.module('metadata/read').parseExif;
  const jpeg = buildJpeg({ tiffs: [richTiff()] });

  const file = countingFile('IMG_1.JPG', jpeg);
  const first = await parseExif(file);
  assert.equal(first.model, 'X-T5');
  assert.equal(await parseExif(file), first, 'the stored record comes back');
  assert.equal(file.reads.length, 1);
  assert.ok(reader.get('exifCache').has(`IMG_1.JPG${jpeg.length}`), 'JPEG key: name then size');

  const preview = countingFile(undefined, jpeg);
  assert.equal((await parseExif(preview, 'prev:img_1')).model, 'X-T5', 'prev: reads a JPEG');
  assert.equal((await parseExif(countingFile('x.bin', jpeg), 'raw:x')).model, 'X-T5', 'raw: key: the RAW search');
  assert.deepEqual(plain(await parseExif(countingFile('fake.cr3', jpeg))), {}, 'a JPEG named .cr3 holds no boxes');

  const broken = {
    name: 'bad.jpg', size: 10, reads: 0,
    slice() { this.reads += 1; return { arrayBuffer: () => Promise.reject(new Error('gone')) }; },
  };
  assert.deepEqual(plain(await parseExif(broken)), {});
  await parseExif(broken);
  assert.equal(broken.reads, 2, 'a failed read is not stored');

  // the whole-file pass of a large RAW fails: the head result is stored
  const large = countingFile('big.arw', rawWithScore(2, 4 * MiB + 10));
  const slice = large.slice;
  large.slice = (start, end) => (end > 4 * MiB ? { arrayBuffer: () => Promise.reject(new Error('gone')) } : slice(start, end));
  assert.equal((await parseExif(large)).make, 'NIKON');
  assert.ok(reader.get('exifCache').has(`big.arw${4 * MiB + 10}`));
});

test('a removed photo leaves no cache entry under any key form', async () => {
  const reader = loadReader();
  const parseExif = reader.module('metadata/read').parseExif;
  const jpeg = buildJpeg({ tiffs: [richTiff()] });
  const jpg = countingFile('P1.JPG', jpeg);
  await parseExif(jpg);
  for (const prefix of ['cr3:', 'raw:', 'prev:']) await parseExif(countingFile('P1.CR3', jpeg), `${prefix}p1`);
  await parseExif(countingFile('P2.JPG', jpeg));
  reader.module('metadata/read').dropExifEntries({ key: 'p1', jpg, raws: [] });
  assert.deepEqual([...reader.get('exifCache').keys()], [`P2.JPG${jpeg.length}`]);
});

test('RAW file choice and key prefix', () => {
  const rawCr3File = page.get('rawCr3File');
  const primaryRawFile = page.module('metadata/read').primaryRawFile;
  const rawCachePrefix = page.module('metadata/read').rawCachePrefix;
  const nef = { name: 'a.NEF', file: { name: 'a.NEF' } };
  const cr3File = { name: 'a.CR3', file: { name: 'a.CR3' } };
  assert.equal(primaryRawFile({ raws: [] }), null);
  assert.equal(primaryRawFile({ raws: [nef, cr3File] }), cr3File.file);
  assert.equal(primaryRawFile({ raws: [nef] }), nef.file);
  assert.equal(rawCr3File({ raws: [nef] }), null);
  assert.equal(rawCachePrefix({ name: 'x.Cr3' }), 'cr3:');
  assert.equal(rawCachePrefix({ name: 'x.cr2' }), 'raw:');
});
