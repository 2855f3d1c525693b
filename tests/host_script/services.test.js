'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');

const { loadHost, json, bytes, argsOf } = require('./host');

const MiB = 1024 * 1024;

// A host holding one file of `size` bytes, each byte its offset modulo 251,
// answering at most `cap` bytes a call.
function fileHost(size, cap = Infinity) {
  const file = Uint8Array.from({ length: size }, (_, i) => i % 251);
  return loadHost((command, request) => {
    const { offset = 0, length = size } = argsOf(request);
    return bytes(file.slice(offset, offset + Math.min(length, cap)));
  });
}

test('a long range is read in parts and joined up to the end of the file', async () => {
  const cases = [
    { size: 20 * MiB, offset: 0, length: 20 * MiB, parts: 5 },
    { size: 20 * MiB, offset: 3, length: 9 * MiB + 5, parts: 3 },
    { size: 10 * MiB, offset: MiB, length: 16 * MiB, parts: 4 },  // past the end: only what is there
    { size: 10 * MiB, offset: 12 * MiB, length: 9 * MiB, parts: 3 },  // wholly past the end
    { size: 100 * MiB, offset: 0, length: 64 * MiB, parts: 8 },
    { size: 5 * MiB, offset: 0, length: 5 * MiB, parts: 1 },  // short enough for one call
    // A short part ends the range there: no later part is joined on after a gap.
    { size: 20 * MiB, offset: 0, length: 16 * MiB, parts: 4, cap: 3 * MiB, want: 3 * MiB },
  ];
  for (const c of cases) {
    const { host, calls } = fileHost(c.size, c.cap);
    const got = await host.fs.readFile('/p/a.raw', { offset: c.offset, length: c.length });
    const want = c.want ?? Math.max(0, Math.min(c.length, c.size - c.offset));
    assert.ok(got instanceof Uint8Array);
    assert.equal(got.length, want, JSON.stringify(c));
    for (const at of [0, want >> 1, want - 1].filter((i) => i >= 0 && i < want)) {
      assert.equal(got[at], (c.offset + at) % 251, `${JSON.stringify(c)} byte ${at}`);
    }
    assert.equal(calls.length, c.parts, JSON.stringify(c));
    const asked = calls.map(argsOf);
    assert.deepEqual(asked.map((a) => a.path), Array(c.parts).fill('/p/a.raw'));
    assert.equal(asked.reduce((sum, a) => sum + (a.length ?? c.size), 0), c.length, 'the parts cover the range');
  }
});

test('the file calls send the arguments the host reads', async () => {
  const { host, calls } = loadHost(() => json(null));
  await host.fs.readDir('/p');
  await host.fs.readFile('/p/a.jpg');
  await host.fs.exists('/p/a.jpg');
  await host.fs.writeTextFile('/p/list.txt', 12);
  await host.fs.mkdir('/p/out', { recursive: true });
  await host.fs.copyFile('/p/a.jpg', '/p/out/a.jpg');
  await host.fs.remove('/p/a.jpg');
  await host.fs.realPath('/p');
  assert.deepEqual(calls.map((c) => [c.command, argsOf(c)]), [
    ['fs.readDir', { path: '/p' }],
    ['fs.readFile', { path: '/p/a.jpg' }],
    ['fs.exists', { path: '/p/a.jpg' }],
    ['fs.writeTextFile', { path: '/p/list.txt', text: '12' }],
    ['fs.mkdir', { path: '/p/out', recursive: true }],
    ['fs.copyFile', { from: '/p/a.jpg', to: '/p/out/a.jpg' }],
    ['fs.remove', { path: '/p/a.jpg' }],
    ['fs.realPath', { path: '/p' }],
  ]);
});

test('a text holding NUL is refused before it reaches the host', async () => {
  const { host, calls } = loadHost(() => json(null));
  await assert.rejects(host.fs.writeTextFile('/p/list.txt', 'abc\0def'), /NUL/);
  assert.equal(calls.length, 0);
});

// The host's answer: width and height (u32 little-endian) and the JPEG.
function framedAnswer(width, height, jpeg) {
  const out = new Uint8Array(8 + jpeg.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, width, true);
  view.setUint32(4, height, true);
  out.set(jpeg, 8);
  return bytes(out);
}

test('a render sends its options and unframes the sized copy', async () => {
  const { host, calls } = loadHost(() => framedAnswer(640, 427, new Uint8Array([0xff, 0xd8, 0xff, 0xd9])));
  const out = await host.image.render('/p/a.jpg', { width: 640, quality: 0.9, orientation: 6, extra: 1 });
  assert.deepEqual([out.width, out.height, [...out.jpeg]], [640, 427, [0xff, 0xd8, 0xff, 0xd9]]);
  assert.deepEqual(argsOf(calls[0]), { path: '/p/a.jpg', width: 640, quality: 0.9, orientation: 6 });
});

test('a render names its photo and lane; keep sends the photos still wanted', async () => {
  const { host, calls } = loadHost((command) => (command === 'image.keep' ? json(null) : framedAnswer(1, 1, new Uint8Array([0xff]))));
  await host.image.render('/p/a.jpg', { width: 30, ticket: 'IMG_0001', shown: 0 });
  assert.deepEqual(argsOf(calls[0]), { path: '/p/a.jpg', width: 30, ticket: 'IMG_0001', shown: false });
  assert.equal(await host.image.keep(['IMG_0001', 7]), undefined);
  assert.equal(calls[1].command, 'image.keep');
  assert.deepEqual(argsOf(calls[1]), { tickets: ['IMG_0001', '7'] });
});

test('a crop travels as its four numbers, in the options of both renders', async () => {
  const { host, calls } = loadHost(() => framedAnswer(1, 1, new Uint8Array([0xff])));
  const crop = { x: 10, y: '20', width: 30, height: 40, extra: 1 };
  await host.image.render('/p/a.jpg', { width: 30, crop });
  await host.image.renderBytes(new Uint8Array([0xff, 0xd8]), { width: 30, crop });
  const want = { width: 30, crop: { x: 10, y: 20, width: 30, height: 40 } };
  assert.deepEqual(argsOf(calls[0]), { path: '/p/a.jpg', ...want });
  const body = calls[1].body;
  const headerLength = new DataView(body.buffer, body.byteOffset, 4).getUint32(0, true);
  assert.deepEqual(JSON.parse(new TextDecoder().decode(body.subarray(4, 4 + headerLength))), want);
});

test('renderBytes frames its options before the JPEG bytes', async () => {
  const { host, calls } = loadHost(() => framedAnswer(1, 1, new Uint8Array([0xff])));
  const jpeg = new Uint8Array([0xff, 0xd8, 1, 2, 3]);
  await host.image.renderBytes(jpeg.buffer, { width: 300 });
  const body = calls[0].body;
  assert.equal(calls[0].type, 'application/octet-stream');
  const headerLength = new DataView(body.buffer, body.byteOffset, 4).getUint32(0, true);
  const header = JSON.parse(new TextDecoder().decode(body.subarray(4, 4 + headerLength)));
  assert.deepEqual(header, { width: 300 });
  assert.deepEqual([...body.subarray(4 + headerLength)], [...jpeg]);
});

test('an answer too short for its size is refused as holding no picture', async () => {
  const { host } = loadHost(() => bytes(new Uint8Array(7)));
  await assert.rejects(host.image.render('/p/a.jpg', { width: 10 }), /no picture/);
});

test('message and ask share the message operation; ask is true only for yes', async () => {
  const answers = [true, true, false, 'yes'];
  const { host, calls } = loadHost(() => json(answers.shift()));
  assert.equal(await host.dialog.message('保存しました', 'Kivrana'), undefined);
  assert.equal(await host.dialog.ask('削除しますか？', { title: '確認', kind: 'warning' }), true);
  assert.equal(await host.dialog.ask('削除しますか？'), false);
  assert.equal(await host.dialog.ask('削除しますか？'), false, 'only true is a yes');
  assert.deepEqual(calls.map(argsOf), [
    { text: '保存しました', title: 'Kivrana', buttons: 'ok' },
    { text: '削除しますか？', title: '確認', kind: 'warning', buttons: 'yesNo' },
    { text: '削除しますか？', buttons: 'yesNo' },
    { text: '削除しますか？', buttons: 'yesNo' },
  ]);
});

test('a RAW file\'s preview JPEGs are asked for by its path and come back as bytes', async () => {
  const { host, calls } = loadHost(() => bytes(new Uint8Array([0, 0, 0, 0])));
  const out = await host.metadata.rawPreview('/p/a.nef');
  assert.ok(out instanceof Uint8Array);
  assert.deepEqual([...out], [0, 0, 0, 0]);
  assert.equal(calls[0].command, 'metadata.rawPreview');
  assert.deepEqual(argsOf(calls[0]), { path: '/p/a.nef' });
});

test('each kind of head sends the paths as texts and hands back the packed bytes', async () => {
  for (const op of ['jpegHeads', 'rawHeads', 'cr3Heads']) {
    const { host, calls } = loadHost(() => bytes(new Uint8Array([0xff, 0xff, 0xff, 0xff])));
    const out = await host.metadata[op](['/p/a.nef', '/p/b.nef']);
    assert.ok(out instanceof Uint8Array, op);
    assert.deepEqual([...out], [0xff, 0xff, 0xff, 0xff], op);
    assert.equal(calls[0].command, `metadata.${op}`);
    assert.deepEqual(argsOf(calls[0]), { paths: ['/p/a.nef', '/p/b.nef'] }, op);
  }
});
