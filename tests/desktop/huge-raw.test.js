'use strict';
// A RAW file of 1 GiB (sparse, no preview) beside a photo: showing it ends in
// the "could not be extracted" verdict, and neither the host nor the web
// process reads the file whole. Prints both processes' peak resident memory.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, descendantsOf } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 180000 };
const GiB = 1024 * 1024 * 1024;
const MiB = 1024 * 1024;
const PEAK_LIMIT = GiB;

const FAILED_TEXT = 'このRAWファイルから埋め込みプレビューを抽出できませんでした。Insertでお気に入りに登録はできます。';
const TRANSLATIONS = path.join(__dirname, '..', '..', 'page', 'translations');
// The verdict's text in every language the page may show.
const failedTexts = () => [FAILED_TEXT, ...fs.readdirSync(TRANSLATIONS).filter((f) => f.endsWith('.json'))
  .map((f) => JSON.parse(fs.readFileSync(path.join(TRANSLATIONS, f), 'utf8'))[FAILED_TEXT]).filter(Boolean)];

const RAW_ONLY_TEXT = `
  const started = performance.now();
  const texts = arguments[0];
  const msg = () => (document.getElementById('rawOnlyMsg') || {}).textContent || '';
  while (!texts.includes(msg()) && performance.now() - started < 60000) await new Promise((r) => setTimeout(r, 50));
  return { name: document.getElementById('curName').textContent, message: msg() };`;

// Peak resident bytes (VmHWM) of a process.
function peakRss(pid) {
  return Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
}

function webProcessPeak(appPid) {
  let largest = 0;
  for (const pid of descendantsOf(appPid)) {
    try {
      if (fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) largest = Math.max(largest, peakRss(pid));
    } catch { /* ended meanwhile */ }
  }
  return largest;
}

test('a sparse 1 GiB RAW file shows its verdict and keeps each process under 1 GiB', TIMEOUT, async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-huge-raw-'));
  fs.copyFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'), path.join(root, 'IMG_0001.JPG'));
  const huge = path.join(root, 'IMG_0002.NEF');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, GiB);
  const app = await startApp({ args: [huge] });
  try {
    const shown = await app.execute(RAW_ONLY_TEXT, [failedTexts()]);
    assert.equal(shown.name, 'IMG_0002.NEF');
    assert.ok(failedTexts().includes(shown.message), `the verdict, not ${JSON.stringify(shown.message)}`);
    const host = peakRss(app.pid);
    const web = webProcessPeak(app.pid);
    t.diagnostic(`peak resident memory with a 1 GiB RAW file: host ${(host / MiB).toFixed(0)} MiB, web process ${(web / MiB).toFixed(0)} MiB`);
    console.log(`peak resident memory with a 1 GiB RAW file: host ${(host / MiB).toFixed(0)} MiB, web process ${(web / MiB).toFixed(0)} MiB`);
    assert.ok(host < PEAK_LIMIT, `host peak ${host}`);
    assert.ok(web > 0 && web < PEAK_LIMIT, `web process peak ${web}`);
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
