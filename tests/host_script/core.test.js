'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');

const { loadHost, json, bytes, refusal, argsOf } = require('./host');

test('a call posts its command and JSON arguments to the host endpoint', async () => {
  const { host, calls } = loadHost(() => json({ ok: 1 }));
  assert.deepEqual(await host.core.invoke('fs.readDir', { path: '/p' }), { ok: 1 });
  await host.core.invoke('get_launch_file');
  await host.core.invoke('a b/c');
  assert.deepEqual(calls.map((c) => [c.url, c.method, c.type]), [
    ['/.host/fs.readDir', 'POST', 'application/json'],
    ['/.host/get_launch_file', 'POST', 'application/json'],
    ['/.host/a%20b%2Fc', 'POST', 'application/json'],
  ]);
  assert.deepEqual(calls.map(argsOf), [{ path: '/p' }, {}, {}]);
});

test('bytes travel as a binary body and come back as a Uint8Array', async () => {
  const { host, calls } = loadHost(() => bytes(new Uint8Array([0, 255, 7])));
  const sent = [new Uint8Array([1, 2]), new Uint8Array([3, 4]).buffer, new DataView(new ArrayBuffer(3))];
  for (const body of sent) {
    const answer = await host.core.invoke('image.renderBytes', body);
    assert.ok(answer instanceof Uint8Array);
    assert.deepEqual([...answer], [0, 255, 7]);
  }
  assert.deepEqual(calls.map((c) => c.type), Array(3).fill('application/octet-stream'));
  assert.deepEqual(calls.map((c) => c.body), sent, 'the bytes as given, not JSON');
});

test('a refusal rejects with the host\'s message and code', async () => {
  const cases = [
    { reply: refusal(503, 'busy', 'too many images waiting to be decoded'), message: 'too many images waiting to be decoded', code: 'busy' },
    { reply: refusal(422, 'cannot_decode', 'not a JPEG image'), message: 'not a JPEG image', code: 'cannot_decode' },
    { reply: refusal(403, 'refused', 'fs.remove: not allowed'), message: 'fs.remove: not allowed', code: 'refused' },
    { reply: new Response('gateway down', { status: 502 }), message: 'host call failed (502)', code: 'internal' },
  ];
  for (const c of cases) {
    const { host } = loadHost(() => c.reply);
    const error = await host.core.invoke('x.y').then(() => null, (e) => e);
    assert.ok(error instanceof Error, c.code);
    assert.deepEqual({ message: error.message, code: error.code }, { message: c.message, code: c.code });
  }
});

test('events reach their listeners until the listener is removed', async () => {
  const { host } = loadHost(() => json(null));
  const seen = [];
  const unlisten = await host.event.listen('progress', (event) => seen.push(event));
  host.__emit('progress', { n: 1 });
  host.__emit('other', { n: 2 });
  unlisten();
  host.__emit('progress', { n: 3 });
  assert.deepEqual(seen, [{ event: 'progress', payload: { n: 1 } }]);
});

test('the answers carried with the document are given without a call; every other command still calls', async () => {
  const path = '/p/it\'s "q" a\\b <\u2028/script> x.jpg';
  const carried = `{"get_launch_file":${JSON.stringify(path).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028')},"total_memory_mb":16384}`;
  const { host, calls } = loadHost(() => json('asked'), carried);
  assert.equal(await host.core.invoke('get_launch_file'), path);
  assert.equal(await host.core.invoke('total_memory_mb'), 16384);
  assert.equal(calls.length, 0);
  for (const command of ['fs.readDir', 'Get_launch_file', 'toString', 'hasOwnProperty']) {
    assert.equal(await host.core.invoke(command), 'asked', command);
  }
  assert.deepEqual(calls.map((c) => c.command), ['fs.readDir', 'Get_launch_file', 'toString', 'hasOwnProperty']);
});
