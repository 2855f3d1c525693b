'use strict';
// The window set-up hook: frame, fit onto the monitor, centring, and the
// refusal of a fourth instance.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { launch, waitUntil } = require('./direct');
const { makeDataDir, removeHome, processStartTime, descendantsOf } = require('./webdriver');
const { windowsOf, startXServer } = require('./x11');

const TIMEOUT = { timeout: 90000 };

test('on a 1366 x 768 monitor the window shrinks to 96 % x 92 % of it and is centred', TIMEOUT, async () => {
  const x = await startXServer('1366x768');
  const app = launch({ env: { DISPLAY: x.display } });
  try {
    const window = await waitUntil(() => {
      const [w] = windowsOf(app.pid, x.display);
      return w && w.width !== 1360 && w;
    }, 30000, 'the fitted window');
    assert.deepEqual([window.width, window.height], [1311, 706]);  // 1311.36 x 706.56
    assert.deepEqual([window.x, window.y], [27, 31]);
  } finally {
    await app.stop();
    await x.stop();
  }
});

test('with three live instances registered, a fourth start shows the limit message and nothing else, ends with 0 after OK and leaves the registry alone', TIMEOUT, async () => {
  const home = makeDataDir();
  const registry = path.join(home, 'run', 'kivrana-instances.txt');
  const live = `${process.pid}:${processStartTime(process.pid)}`;  // duplicates count one by one
  fs.writeFileSync(registry, [live, live, live].join('\n'));
  // A launch folder holding a file named just like a killed save's leftover: a refused start does not open the folder.
  const folder = fs.mkdtempSync(path.join(home, 'launch-'));
  const photo = path.join(folder, 'IMG_0001.JPG');
  const leftover = path.join(folder, '.kivrana-write-Ab12cD');
  fs.writeFileSync(photo, 'photo');
  fs.writeFileSync(leftover, 'a save killed long ago', { mode: 0o600 });
  const old = new Date(Date.now() - 10 * 60 * 1000);
  fs.utimesSync(leftover, old, old);
  const fourth = launch({ home, args: [photo] });
  try {
    const box = await waitUntil(() => windowsOf(fourth.pid).find((w) => w.width < 900), 30000, 'the limit message');
    assert.equal(box.title, 'Kivrana');
    assert.deepEqual(windowsOf(fourth.pid).map((w) => w.id), [box.id], 'no main window is mapped');
    assert.deepEqual(descendantsOf(fourth.pid), [], 'no web process is started');
    assert.ok(fs.existsSync(leftover), 'the launch folder is not swept');
    assert.equal(fs.readFileSync(registry, 'utf8'), [live, live, live].join('\n'));
    // OK on the box ends the process at once, with exit code 0.
    execFileSync('xdotool', ['windowfocus', '--sync', String(parseInt(box.id, 16)), 'key', 'Return']);
    const { code, signal } = await fourth.exited;
    assert.deepEqual([code, signal], [0, null]);
    assert.equal(fs.readFileSync(registry, 'utf8'), [live, live, live].join('\n'), 'the registry is left alone');
    assert.ok(fs.existsSync(leftover), 'the launch folder is not swept');
  } finally {
    await fourth.stop();
    await removeHome(home);
  }
});
