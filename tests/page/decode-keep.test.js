'use strict';
// The desktop build's renders name their photo and lane, and each photo
// change tells the host which photos are still wanted: the shown one and its
// preload reach.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

function recordingHost() {
  const renders = [];
  const kept = [];
  const image = {
    render: async () => { throw new Error('only bytes here'); },
    renderBytes: async (bytes, options) => {
      renders.push({ ticket: options.ticket, shown: options.shown, width: options.width });
      return { jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: options.width, height: 600 };
    },
    keep: async (tickets) => { kept.push([...tickets]); },
  };
  return { host: { core: { invoke: async () => null }, image }, renders, kept };
}

test('each show keeps the shown photo and its preload reach; renders carry their photo and lane', async () => {
  const { host, renders, kept } = recordingHost();
  // mid: 4 ahead, 2 behind; two processors: no idle full-resolution decode.
  const page = openViewerPage({ navigator: { deviceMemory: 2, hardwareConcurrency: 2 } }, { __HOST__: host });
  const keys = Array.from({ length: 20 }, (_, i) => `p${String(i).padStart(2, '0')}`);
  await page.openPhotos(photoFiles(keys.map((k) => `${k}.jpg`)));
  await drain(page, 200);
  const cases = [
    ['the first photo', null, ['p00', 'p01', 'p02', 'p03', 'p04']],
    ['ten on', 'go(10)', ['p10', 'p11', 'p09', 'p12', 'p08', 'p13', 'p14']],
  ];
  for (const [name, move, wanted] of cases) {
    if (move) {
      renders.length = 0;
      page.run(move);
    }
    await drain(page, 200);
    assert.deepEqual(kept.at(-1), wanted, name);
    const current = wanted[0];
    const sized = renders.filter((r) => r.ticket !== undefined);
    assert.ok(sized.some((r) => r.ticket === current && r.shown === true), `${name}: ${JSON.stringify(sized)}`);
    assert.ok(sized.filter((r) => r.ticket !== current).every((r) => r.shown === false && wanted.includes(r.ticket)), name);
  }
});
