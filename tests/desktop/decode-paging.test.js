'use strict';
// Paging through a few hundred 24-megapixel photos in the desktop build keeps
// the web process's memory bounded and its thread free: the host decodes.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, descendantsOf } = require('./webdriver');

const PHOTOS = 300;
const BATCH = 25;
const RSS_LIMIT = 1.5 * 1024 * 1024 * 1024;
// A thread held by whole-photo work waits for seconds; a healthy one under load
// has been seen near 200 ms while the web process paints on its main thread.
const TIMER_LIMIT_MS = 500;
const TIMEOUT = { timeout: 600000 };

// One 6000x4000 photo, hard-linked under PHOTOS names.
function writeFolder(root) {
  const first = path.join(root, 'IMG_0001.jpg');
  execFileSync('convert', ['-size', '6000x4000', 'gradient:red-blue', '-attenuate', '0.2', '+noise', 'Gaussian',
    '-quality', '92', first]);
  for (let i = 2; i <= PHOTOS; i += 1) fs.linkSync(first, path.join(root, `IMG_${String(i).padStart(4, '0')}.jpg`));
  return first;
}

// Resident bytes of the largest web process below the app.
function webProcessRss(appPid) {
  let largest = 0;
  for (const pid of descendantsOf(appPid)) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      const kb = Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      largest = Math.max(largest, kb * 1024);
    } catch { /* ended meanwhile */ }
  }
  return largest;
}

// Records the longest wait of a 0 ms timer, over and over, until stopped.
const START_PROBE = `
  const probe = window.__timerProbe = { worst: 0, stopped: false };
  const tick = () => {
    const asked = performance.now();
    setTimeout(() => {
      probe.worst = Math.max(probe.worst, performance.now() - asked);
      if (!probe.stopped) tick();
    }, 0);
  };
  tick();`;

// The main image's photo name and whether its own bitmap is in (not the one before).
const WAIT_SHOWN = `
  const img = document.getElementById('mainImg');
  const nameShown = () => document.getElementById('curName').textContent;
  const isShown = (before) => nameShown() !== before.name && img.src !== before.src &&
    img.complete && img.naturalWidth > 0;`;

// Clicks Next \`count\` times, each time waiting for the next photo to be shown;
// the names shown, and how many steps showed nothing new in time.
const PAGE_THROUGH = `${WAIT_SHOWN}
  const names = [];
  let missed = 0;
  for (let i = 0; i < arguments[0]; i += 1) {
    const before = { name: nameShown(), src: img.src };
    document.getElementById('btnNext').click();
    const started = performance.now();
    while (!isShown(before) && performance.now() - started < 5000) await new Promise((r) => setTimeout(r, 10));
    if (isShown(before)) names.push(nameShown());
    else missed += 1;
  }
  return { names, missed, width: img.naturalWidth };`;

test(`paging through ${PHOTOS} photos of 24 megapixels keeps the web process small and responsive`, TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-paging-'));
  const first = writeFolder(root);
  const app = await startApp({ args: [first] });
  let worstRss = 0;
  const sampler = setInterval(() => { worstRss = Math.max(worstRss, webProcessRss(app.pid)); }, 200);
  try {
    // the whole folder is read before paging starts (its count leaves the load indicator)
    const listed = await app.execute(`${WAIT_SHOWN}
      const started = performance.now();
      const indicator = document.getElementById('loadIndicator');
      const ready = () => img.complete && img.naturalWidth > 0 &&
        (indicator.hidden || !indicator.textContent.includes('/ ${PHOTOS} ')) &&
        document.getElementById('curOverlayPos').textContent.endsWith('/ ${PHOTOS}');
      while (!ready() && performance.now() - started < 25000) await new Promise((r) => setTimeout(r, 20));
      return ready();`);
    assert.ok(listed, 'the launch photo is shown and the folder listed');
    await app.execute(START_PROBE);
    const seen = new Set();
    for (let done = 0; done < PHOTOS - 1; done += BATCH) {
      const step = await app.execute(PAGE_THROUGH, [Math.min(BATCH, PHOTOS - 1 - done)]);
      assert.equal(step.missed, 0, 'every step shows the next photo');
      assert.ok(step.width > 0 && step.width < 6000, `a fit-size copy is shown, not the file: ${step.width}`);
      for (const name of step.names) seen.add(name);
    }
    assert.equal(seen.size, PHOTOS - 1, 'each photo but the first was shown once');
    const worstTimerMs = await app.execute('window.__timerProbe.stopped = true; return window.__timerProbe.worst;');
    worstRss = Math.max(worstRss, webProcessRss(app.pid));
    console.log(`web process: at most ${(worstRss / 1048576).toFixed(0)} MiB; longest 0 ms timer wait ${worstTimerMs.toFixed(1)} ms`);
    assert.ok(worstRss > 0, 'the web process was measured');
    assert.ok(worstRss < RSS_LIMIT, `web process resident memory ${(worstRss / 1048576).toFixed(0)} MiB`);
    assert.ok(worstTimerMs < TIMER_LIMIT_MS, `a 0 ms timer waited ${worstTimerMs.toFixed(1)} ms`);
  } finally {
    clearInterval(sampler);
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
