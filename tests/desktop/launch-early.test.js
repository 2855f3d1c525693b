'use strict';
// The launch path comes with the document: the page lists the launch folder
// and asks for the photo's copy while it starts, before any host answer, and
// any name, however hostile to a script, arrives letter for letter.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
const JPEG = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'));

// Once the launch photo is shown in view mode: the name shown, the launch path
// as the page has it and as the host answers a call, and when the start-up's
// host calls began and the first of them was answered, beside the end of the
// page's own start (DOMContentLoaded).
const SHOWN = `
  const img = document.getElementById('mainImg');
  const started = performance.now();
  while (!(document.body.classList.contains('view-mode') && img.complete && img.naturalWidth > 0)) {
    if (performance.now() - started > 20000) return { timedOut: true };
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const [nav] = performance.getEntriesByType('navigation');
  const first = (name) => performance.getEntriesByName(name, 'measure')[0] || null;
  const asked = await fetch('/.host/get_launch_file', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
  const called = ['fs.readDir', 'image.render', 'window.onCloseRequested'].map((op) => first('host ' + op));
  return {
    name: document.getElementById('curName').textContent,
    carried: await window.__HOST__.core.invoke('get_launch_file'),
    answered: await asked.json(),
    pageStarted: nav.domContentLoadedEventStart,
    listedAt: called[0] && called[0].startTime,
    copyAskedAt: called[1] && called[1].startTime,
    firstAnswerAt: Math.min(...called.filter(Boolean).map((m) => m.startTime + m.duration)),
  };`;

async function launchInto(folderName, fileName) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-early-'));
  const dir = path.join(root, folderName);
  fs.mkdirSync(dir, { recursive: true });
  for (const name of [fileName, 'IMG_0002.JPG']) fs.writeFileSync(path.join(dir, name), JPEG);
  const launch = path.join(dir, fileName);
  const app = await startApp({ args: [launch] });
  try {
    return { launch, seen: await app.execute(SHOWN) };
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

test('the launch folder is listed and the copy asked before the page has finished starting', TIMEOUT, async () => {
  const { launch, seen } = await launchInto('trip', 'IMG_0001.JPG');
  assert.ok(!seen.timedOut, 'the launch photo was never shown');
  assert.equal(seen.name, 'IMG_0001.JPG');
  assert.equal(seen.carried, launch);
  assert.ok(seen.listedAt <= seen.pageStarted, `listed at ${seen.listedAt} ms, the page started by ${seen.pageStarted} ms`);
  assert.ok(seen.copyAskedAt <= seen.pageStarted, `copy asked at ${seen.copyAskedAt} ms`);
  assert.ok(seen.listedAt <= seen.firstAnswerAt, 'the listing waited for a host answer');
});

test('a launch path with quotes, backslashes, a closing script tag and line separators arrives exactly', TIMEOUT, async () => {
  // "/" parts the path: the folder name ends in "<" and the file's begins with "script>".
  const { launch, seen } = await launchInto('it\'s "q" a\\b \u2028 <', 'script> x\u2029"+alert(1)+".jpg');
  assert.ok(!seen.timedOut, 'the launch photo was never shown');
  assert.ok(launch.includes('</script>'));
  assert.equal(seen.carried, launch);
  assert.equal(seen.answered, launch, 'the host answers the call as before');
  assert.equal(seen.name, 'script> x\u2029"+alert(1)+".jpg');
});
