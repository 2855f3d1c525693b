'use strict';
// The launch photo, whose fit copy the host makes while the window and the
// page start, reaches the page as the same picture a render of it gives at
// any later time.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };

// Once the launch photo is shown in view mode: whether its pixels are those
// of the host's render of the same file at the same width, asked again now.
const SHOWN_AND_RENDERED_AGAIN = `
  const path = arguments[0];
  const img = document.getElementById('mainImg');
  const started = performance.now();
  while (!(document.body.classList.contains('view-mode') && img.complete && img.naturalWidth > 0)) {
    if (performance.now() - started > 20000) return { timedOut: true };
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  const pixels = (source, w, h) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(source, 0, 0);
    return ctx.getImageData(0, 0, w, h).data;
  };
  const shown = pixels(img, img.naturalWidth, img.naturalHeight);
  const again = await window.__HOST__.image.render(path, { width: document.getElementById('stage').clientWidth, quality: 0.92 });
  const bitmap = await createImageBitmap(new Blob([again.jpeg], { type: 'image/jpeg' }));
  const rendered = pixels(bitmap, again.width, again.height);
  const same = shown.length === rendered.length && shown.every((v, i) => v === rendered[i]);
  return { same, width: img.naturalWidth, againWidth: again.width, name: document.getElementById('curName').textContent };`;

test('the launch photo shows the same picture as a render of it made afterwards', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-launch-'));
  const photos = ['Nikon_D90.jpg', 'Olympus_PEN_E-P3.jpg', 'Nikon_D5000.jpg'];
  for (const name of photos) fs.copyFileSync(path.join(FIXTURES, 'camera-jpeg', name), path.join(root, name));
  try {
    // wider than the window, and narrower: the copy is the whole picture
    for (const name of ['Nikon_D90.jpg', 'Olympus_PEN_E-P3.jpg']) {
      const launch = path.join(root, name);
      const app = await startApp({ args: [launch] });
      try {
        const seen = await app.execute(SHOWN_AND_RENDERED_AGAIN, [launch]);
        assert.ok(!seen.timedOut, `${name} was never shown`);
        assert.equal(seen.name, name);
        assert.equal(seen.width, seen.againWidth, name);
        assert.ok(seen.same, `${name}: the shown picture differs from a render of the file`);
      } finally {
        await app.quit();
      }
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
