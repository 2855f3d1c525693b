#!/usr/bin/env node
'use strict';
// Fit-size (1920 px, quality 0.92) and thumbnail (192 px, quality 0.82)
// copies of generated 24 and 45 megapixel JPEGs in the desktop build: through
// the host's image service beside the page's own createImageBitmap + canvas
// path, in the same page: median ms of each and their ratio; then fit-size
// photos per second through the service with 2 and 8 in flight; last, a photo
// that is not preloaded, step by step (the host's copy as the shown photo, the
// page's load, decode and paint) at a 1360 and a 2900 px stage, beside the
// decoder's own 1/2-scale decode of the same file (bench/native_decode.cpp).
// The service's times include reading the file; the page path starts from
// bytes already in the page, as a picked file would be.
// Runs itself under Xvfb when there is no display. KIVRANA_BUILD_DIR picks
// the build (default build).
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

if (!process.env.DISPLAY) {
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, __filename], { stdio: 'inherit' });
  process.exit(0);
}

const { startApp } = require(path.join(__dirname, '..', 'tests', 'desktop', 'webdriver'));
const tools = require(path.join(__dirname, 'bench_tools'));

const RUNS = 5;
const SIZES = [['24 MP', 6000, 4000], ['45 MP', 8256, 5504]];
const TARGETS = [['fit 1920', 1920, 0.92], ['thumb 192', 192, 0.82]];
const THROUGHPUT_PHOTOS = 32;
const IN_FLIGHT = [2, 8];
const STAGES = [1360, 2900];
const NOT_PRELOADED_GOAL = 1.3;

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// One copy through the service: ms and the answer's width.
const BY_SERVICE = `
  const [file, width, quality] = arguments;
  const started = performance.now();
  const out = await __HOST__.image.render(file, { width, quality });
  return { ms: performance.now() - started, width: out.width };`;

// One copy the way the browser build makes it: decode resized, draw, encode.
const IN_PAGE = `
  const [file, width, quality] = arguments;
  const blob = new Blob([await __HOST__.fs.readFile(file)], { type: 'image/jpeg' });
  const started = performance.now();
  const bitmap = await createImageBitmap(blob, { resizeWidth: width, resizeQuality: 'high', imageOrientation: 'from-image' });
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  canvas.getContext('2d').drawImage(bitmap, 0, 0);
  bitmap.close();
  const jpeg = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
  canvas.width = 0;
  return { ms: performance.now() - started, width: jpeg && jpeg.size ? width : 0 };`;

// Photos per second through the service with `inFlight` copies asked at once.
const THROUGHPUT = `
  const [files, inFlight] = arguments;
  let next = 0;
  const started = performance.now();
  const worker = async () => {
    while (next < files.length) {
      const file = files[next];
      next += 1;
      await __HOST__.image.render(file, { width: 1920, quality: 0.92 });
    }
  };
  await Promise.all(Array.from({ length: inFlight }, worker));
  return files.length / ((performance.now() - started) / 1000);`;

// A photo that is not preloaded, as the viewer takes it: the host's copy for
// the shown photo, an object URL in an image, its decode, and two frames (the
// second is presented with the new bitmap). ms of each step.
const NOT_PRELOADED = `
  const [file, width] = arguments;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const t0 = performance.now();
  const out = await __HOST__.image.render(file, { width, quality: 0.92, shown: true });
  const t1 = performance.now();
  const url = URL.createObjectURL(new Blob([out.jpeg], { type: 'image/jpeg' }));
  const img = new Image();
  img.style.cssText = 'position:fixed;left:0;top:0;z-index:1000';
  await new Promise((resolve, reject) => { img.onload = resolve; img.onerror = reject; img.src = url; });
  const t2 = performance.now();
  await img.decode();
  const t3 = performance.now();
  document.body.appendChild(img);
  await frame();
  await frame();
  const t4 = performance.now();
  img.remove();
  URL.revokeObjectURL(url);
  return { render: t1 - t0, load: t2 - t1, decode: t3 - t2, paint: t4 - t3, total: t4 - t0 };`;

async function notPreloaded(app, file, width) {
  const runs = [];
  for (let i = 0; i <= RUNS; i += 1) runs.push(await app.execute(NOT_PRELOADED, [file, width]));
  runs.shift(); // a warm-up
  const step = (name) => median(runs.map((r) => r[name]));
  return { render: step('render'), load: step('load'), decode: step('decode'), paint: step('paint'), total: step('total') };
}

// Soft gradients with sensor-like noise, 4:2:0 at quality 92, about the size
// a camera writes (7 MB at 24 MP).
function writePhoto(file, width, height) {
  execFileSync('convert', ['-size', `${width}x${height}`, 'gradient:red-blue', '-attenuate', '0.6', '+noise', 'Gaussian',
    '-sampling-factor', '4:2:0', '-quality', '92', file]);
}

async function medianMs(app, script, args) {
  const times = [];
  for (let i = 0; i <= RUNS; i += 1) {
    const { ms, width } = await app.execute(script, args);
    if (!width) throw new Error(`no copy of ${args[0]} at ${args[1]} px`);
    if (i > 0) times.push(ms); // the first is a warm-up
  }
  return median(times);
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-decode-'));
  const photos = path.join(dir, 'photos');
  fs.mkdirSync(photos);
  const launch = path.join(dir, 'start.jpg');
  fs.writeFileSync(launch, '');
  console.error('generating test photos...');
  const files = SIZES.map(([label, width, height]) => {
    const file = path.join(photos, `${width}x${height}.jpg`);
    writePhoto(file, width, height);
    return { label, file };
  });
  const many = Array.from({ length: THROUGHPUT_PHOTOS }, (_, i) => {
    const file = path.join(photos, `copy-${i}.jpg`);
    fs.linkSync(files[0].file, file);
    return file;
  });
  const app = await startApp({ args: [launch] });
  try {
    console.log(`median of ${RUNS} copies each, after one warm-up`);
    console.log(`${'photo'.padEnd(8)} ${'copy'.padEnd(10)} ${'service ms'.padStart(11)} ${'in-page ms'.padStart(11)} ${'ratio'.padStart(7)}`);
    const rows = [];
    for (const { label, file } of files) {
      for (const [name, width, quality] of TARGETS) {
        rows.push({ label, name, service: await medianMs(app, BY_SERVICE, [file, width, quality]), file, width, quality });
      }
    }
    // The page path last: its memory is not given back at once.
    for (const row of rows) {
      row.page = await medianMs(app, IN_PAGE, [row.file, row.width, row.quality]);
      console.log(`${row.label.padEnd(8)} ${row.name.padEnd(10)} ${row.service.toFixed(1).padStart(11)} ` +
        `${row.page.toFixed(1).padStart(11)} ${(row.page / row.service).toFixed(2).padStart(7)}`);
    }
    console.log(`\nfit 1920 copies of the 24 MP photo through the service (${THROUGHPUT_PHOTOS} files)`);
    for (const inFlight of IN_FLIGHT) {
      const rate = await app.execute(THROUGHPUT, [many, inFlight]);
      console.log(`${inFlight} in flight: ${rate.toFixed(2)} photos/s`);
    }
    tools.buildTools();
    const native = tools.nativeDecodeMs(files[0].file, SIZES[0][1] / 2);
    console.log(`\nnot preloaded, the 24 MP photo (median of ${RUNS}); native 1/2-scale decode ${native.toFixed(1)} ms`);
    const ratios = [];
    for (const width of STAGES) {
      const t = await notPreloaded(app, files[0].file, width);
      ratios.push(t.total / native);
      console.log(`stage ${width} px: host copy ${t.render.toFixed(1)}, load ${t.load.toFixed(1)}, decode ` +
        `${t.decode.toFixed(1)}, paint ${t.paint.toFixed(1)}: ${t.total.toFixed(1)} ms, ${(t.total / native).toFixed(2)} ×`);
    }
    console.log(`not preloaded: ${ratios.map((r) => r.toFixed(2)).join(' / ')} × the native 1/2-scale decode ` +
      `at ${STAGES.join(' / ')} px (goal <= ${NOT_PRELOADED_GOAL})`);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
