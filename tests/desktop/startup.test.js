'use strict';
// The host's process entry: exit codes, start-up failures and command-line handling.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { startApp } = require('./webdriver');
const { launch, waitUntil } = require('./direct');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 90000 };

test('closing the window ends the process with exit code 0 and takes it out of the instance registry', TIMEOUT, async () => {
  const app = await startApp({ launchItself: true });
  try {
    const registry = path.join(app.dataDir, 'run', 'kivrana-instances.txt');
    assert.match(fs.readFileSync(registry, 'utf8'), new RegExp(`^${app.pid}:\\d+$`));
    await app.execute('setTimeout(() => window.close(), 0);');
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(fs.readFileSync(registry, 'utf8'), '');
  } finally {
    await app.quit();
  }
});

test('without a display, building the application fails with a message and exit code 101', TIMEOUT, async () => {
  const app = launch({ args: ['/p/x.jpg'], env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });
  try {
    const { code, stderr } = await app.exited;
    assert.equal(code, 101);
    assert.match(stderr, /^building the application failed: .+\n$/);
  } finally {
    await app.stop();
  }
});

// The window once the set-up hook has chosen its frame: the hook centres it
// too, moving it off the origin where it first appears.
async function windowFor(shellArgs) {
  const app = launch({ shellArgs });
  try {
    return await waitUntil(() => {
      if (!app.running()) throw new Error('the app ended');
      const [window] = windowsOf(app.pid);
      return window && (window.x > 0 || window.y > 0) && window;
    }, 30000, 'the window, set up');
  } finally {
    await app.stop();
  }
}

test('an argument that is not UTF-8 is skipped, never a crash', TIMEOUT, async () => {
  const skipped = await windowFor('"$(printf "/p/caf\\351.jpg")"');
  assert.equal(skipped.frameless, false, 'no launch photo: framed');
  const later = await windowFor('"$(printf "/p/caf\\351.jpg")" /p/ok.jpg');
  assert.equal(later.frameless, true, 'the later photo is the launch photo');
});
