'use strict';
// A decode queue the page has flooded answers "busy": the photo then shown is
// asked for again a little later, and never read whole into the web process.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');

const TIMEOUT = { timeout: 180000 };
const FLOOD = 300;
const PHOTOS = 30;
// Two pages on (PageDown goes ten photos): further than any preload reaches.
const TARGET = 'IMG_21.jpg';

// Resolves once the main image shows the named photo; its natural width, or null.
const SHOWN = `
  const name = arguments[0];
  const img = document.getElementById('mainImg');
  const started = performance.now();
  const shown = () => document.getElementById('curName').textContent === name && img.complete && img.naturalWidth > 0;
  while (!shown() && performance.now() - started < 30000) await new Promise((r) => setTimeout(r, 20));
  return shown() ? img.naturalWidth : null;`;

test('a flooded decode queue never makes the page read the shown photo whole', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-busy-'));
  const names = Array.from({ length: PHOTOS }, (_, i) => `IMG_${String(i + 1).padStart(2, '0')}.jpg`);
  const first = path.join(root, names[0]);
  execFileSync('convert', ['-size', '6000x4000', 'gradient:red-blue', '-attenuate', '0.2', '+noise', 'Gaussian',
    '-quality', '92', first]);
  // With Exif in its head the page reads no more of the file for its metadata.
  execFileSync('exiftool', ['-q', '-overwrite_original', '-Make=Kivrana', '-Model=Busy', first]);
  for (const name of names.slice(1)) fs.linkSync(first, path.join(root, name));
  const size = fs.statSync(first).size;
  const app = await startApp({ args: [first] });
  try {
    assert.ok(await app.execute(SHOWN, ['IMG_01.jpg']), 'the launch photo is shown');
    // Counts the bytes of the target the page asks the host for (its metadata
    // head, unless the photo is read whole); the idle full-resolution
    // decode, which reads the file by design, is left out.
    const flood = await app.execute(`
      window.requestIdleCallback = () => 0;
      const counted = window.__targetBytes = { bytes: 0 };
      const hostFetch = window.fetch;
      window.fetch = (url, init) => {
        if (String(url).endsWith('/fs.readFile')) {
          const args = JSON.parse(init.body);
          if (args.path.endsWith('/${TARGET}')) counted.bytes += Math.min(args.length ?? Infinity, ${size});
        }
        return hostFetch(url, init);
      };
      const renders = Array.from({ length: ${FLOOD} }, () =>
        __HOST__.image.render(arguments[0], { width: 6000 }).then(() => 'done', (e) => e.code));
      for (let page = 0; page < 2; page += 1) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'PageDown' }));
      const outcomes = await Promise.all(renders);
      return { busy: outcomes.filter((o) => o === 'busy').length, name: document.getElementById('curName').textContent };`,
    [first]);
    assert.ok(flood.busy > 0, 'the queue was flooded');
    assert.equal(flood.name, TARGET);
    const headBytes = await app.execute('return window.__targetBytes.bytes');
    assert.ok(headBytes < size / 2, `only the metadata head was read into the page: ${headBytes} of ${size} bytes`);

    // The next show asks the host again and shows a fit-size copy.
    await app.execute("document.getElementById('btnPrev').click(); document.getElementById('btnNext').click();");
    const width = await app.execute(SHOWN, [TARGET]);
    assert.ok(width > 0 && width < 6000, `a fit-size copy is shown: ${width}`);
    assert.ok(await app.execute('return window.__targetBytes.bytes') < size / 2, 'the photo was still not read whole');
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
