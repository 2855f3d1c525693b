'use strict';
// The desktop build decodes photos through the host's image service: the
// shown copy of a turned photo is upright, and bad requests fail cleanly
// without taking the host down.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');

const TIMEOUT = { timeout: 120000 };

// Stored 1200x800, left half red, right half blue; orientation 6 turns it a
// quarter clockwise, so upright it is 800x1200 with red on top.
function writeTurnedPhoto(file) {
  execFileSync('convert', ['-size', '600x800', 'xc:red', '-size', '600x800', 'xc:blue', '+append',
    '-quality', '92', file]);
  execFileSync('exiftool', ['-q', '-overwrite_original', '-Orientation#=6', file]);
}

// Resolves once the main image shows the named photo, with its size and the
// colours at its top and bottom centre.
const SHOWN_COLOURS = `
  const name = arguments[0];
  const started = performance.now();
  return new Promise((resolve) => {
    const poll = () => {
      const img = document.getElementById('mainImg');
      const shown = document.getElementById('curName').textContent === name && img.complete && img.naturalWidth > 0;
      if (!shown) {
        if (performance.now() - started > 20000) resolve(null);
        else setTimeout(poll, 20);
        return;
      }
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const at = (y) => Array.from(ctx.getImageData(canvas.width >> 1, y, 1, 1).data.slice(0, 3));
      resolve({ width: img.naturalWidth, height: img.naturalHeight, src: img.src.slice(0, 5),
        top: at(Math.floor(canvas.height * 0.1)), bottom: at(Math.floor(canvas.height * 0.9)) });
    };
    poll();
  });`;

const near = (rgb, want) => rgb.every((v, i) => Math.abs(v - want[i]) < 40);

test('a photo tagged with orientation 6 is shown upright', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-decode-'));
  writeTurnedPhoto(path.join(root, 'turned.jpg'));
  const app = await startApp({ args: [path.join(root, 'turned.jpg')] });
  try {
    const shown = await app.execute(SHOWN_COLOURS, ['turned.jpg']);
    assert.ok(shown, 'the photo is shown');
    assert.equal(shown.src, 'blob:');
    assert.ok(shown.height > shown.width, `upright: ${shown.width}x${shown.height}`);
    assert.equal(shown.width * 3, shown.height * 2);
    assert.ok(near(shown.top, [255, 0, 0]), `red on top: ${shown.top}`);
    assert.ok(near(shown.bottom, [0, 0, 255]), `blue below: ${shown.bottom}`);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// Each case runs in the page: the answer's size, or the failure's message.
const CALL = `
  const [op, target, options] = arguments;
  const image = window.__HOST__.image;
  const run = op === 'render' ? image.render(target, options)
    : fetch(target).then((r) => r.arrayBuffer()).then((bytes) => image.renderBytes(bytes, options));
  return run.then((out) => ({ width: out.width, height: out.height, jpeg: out.jpeg[0] === 0xFF && out.jpeg[1] === 0xD8 }),
    (error) => ({ error: String(error.message || error) }));`;

test('the image service answers sized JPEGs and refuses bad requests', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-decode-'));
  const turned = path.join(root, 'turned.jpg');
  writeTurnedPhoto(turned);
  const bytes = fs.readFileSync(turned);
  fs.writeFileSync(path.join(root, 'truncated.jpg'), bytes.subarray(0, 300));
  fs.writeFileSync(path.join(root, 'garbage.jpg'), Buffer.alloc(5000, 0x5a));
  // 70000 pixels wide in the frame header: refused before any decoding
  const huge = Buffer.from(bytes);
  const sof = huge.indexOf(Buffer.from([0xFF, 0xC0]));
  huge.writeUInt16BE(70000 & 0xFFFF, sof + 5);
  huge.writeUInt16BE(65000, sof + 7);
  fs.writeFileSync(path.join(root, 'huge.jpg'), huge);
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-outside-'));
  fs.copyFileSync(turned, path.join(outside, 'turned.jpg'));

  const app = await startApp({ args: [turned] });
  try {
    await app.execute(SHOWN_COLOURS, ['turned.jpg']);
    const ok = (width, height) => ({ width, height, jpeg: true });
    const cases = [
      ['upright at the asked width', 'render', turned, { width: 400 }, ok(400, 600)],
      ['never wider than the photo', 'render', turned, { width: 5000 }, ok(800, 1200)],
      ['a given orientation replaces the tag', 'render', turned, { width: 300, orientation: 1 }, ok(300, 200)],
      ['thumbnail quality', 'render', turned, { width: 192, quality: 0.82 }, ok(192, 288)],
      ['outside the opened folders', 'render', path.join(outside, 'turned.jpg'), { width: 400 }, /outside|not allowed|opened/i],
      ['a relative path', 'render', 'turned.jpg', { width: 400 }, /./],
      ['a missing file', 'render', path.join(root, 'missing.jpg'), { width: 400 }, /./],
      ['a truncated header', 'render', path.join(root, 'truncated.jpg'), { width: 400 }, /./],
      ['not a JPEG', 'render', path.join(root, 'garbage.jpg'), { width: 400 }, /./],
      ['a side over the cap', 'render', path.join(root, 'huge.jpg'), { width: 400 }, /./],
      ['no width', 'render', turned, {}, /width/],
      ['a fractional width', 'render', turned, { width: 10.5 }, /width/],
      ['quality above 1', 'render', turned, { width: 400, quality: 92 }, /quality/],
      ['orientation 9', 'render', turned, { width: 400, orientation: 9 }, /orientation/],
    ];
    for (const [what, op, target, options, want] of cases) {
      const got = await app.execute(CALL, [op, target, options]);
      if (want instanceof RegExp) {
        assert.ok(got.error, `${what}: refused, got ${JSON.stringify(got)}`);
        assert.match(got.error, want, what);
      } else {
        assert.deepEqual(got, want, what);
      }
    }

    // Bytes the page holds: turned by their own tag, or by the given orientation.
    const fromBytes = await app.execute(`
      const bytes = await window.__HOST__.fs.readFile(arguments[0]);
      const size = (options) => window.__HOST__.image.renderBytes(bytes, options)
        .then((out) => [out.width, out.height], (e) => String(e));
      return [await size({ width: 100 }), await size({ width: 100, orientation: 1 })];`, [turned]);
    assert.deepEqual(fromBytes, [[100, 150], [100, 67]]);
    const garbage = await app.execute(`
      return window.__HOST__.image.renderBytes(new Uint8Array(1000).fill(7), { width: 100 })
        .then(() => 'answered', (e) => 'refused');`);
    assert.equal(garbage, 'refused');

    // The host is still there and answers after all of it.
    assert.deepEqual(await app.execute(CALL, ['render', turned, { width: 80 }]), ok(80, 120));
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(outside, { recursive: true, force: true });
  }
});

test('a photo the host cannot decode falls back to the file itself', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-decode-'));
  // a PNG under a JPEG name: the engine shows it, the host's decoder refuses it
  execFileSync('convert', ['-size', '640x480', 'xc:green', `png:${path.join(root, 'other.jpg')}`]);
  const app = await startApp({ args: [path.join(root, 'other.jpg')] });
  try {
    const refused = await app.execute(CALL, ['render', path.join(root, 'other.jpg'), { width: 400 }]);
    assert.ok(refused.error, 'the host refuses it');
    const shown = await app.execute(SHOWN_COLOURS, ['other.jpg']);
    assert.ok(shown, 'the photo is shown');
    assert.deepEqual([shown.width, shown.height], [640, 480], 'at its own size');
    assert.ok(near(shown.top, [0, 128, 0]), `its own pixels: ${shown.top}`);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('renders asked beyond the decode queue are refused at once, and the host goes on', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-decode-'));
  const big = path.join(root, 'big.jpg');
  execFileSync('convert', ['-size', '6000x4000', 'gradient:red-blue', '-quality', '92', big]);
  const app = await startApp({ args: [big] });
  try {
    const answers = await app.execute(`
      const [file, count] = arguments;
      const all = Array.from({ length: count }, () => window.__HOST__.image.render(file, { width: 1920 })
        .then((out) => out.width, (error) => String(error.message || error)));
      return Promise.all(all);`, [big, 150]);
    const rendered = answers.filter((a) => a === 1920).length;
    const refused = answers.filter((a) => typeof a === 'string');
    assert.ok(rendered >= 64, `the queue's worth is rendered: ${rendered}`);
    assert.ok(refused.length > 0, 'the rest is refused');
    for (const message of refused) assert.match(message, /too many images waiting/);
    assert.equal(rendered + refused.length, 150);
    assert.deepEqual(await app.execute(CALL, ['render', big, { width: 100 }]), { width: 100, height: 67, jpeg: true });
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
