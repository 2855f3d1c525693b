'use strict';
// The host's process entry: exit codes, start-up failures and command-line handling.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, makeDataDir, removeDir, appEnv, waitUntil, alive, descendantsOf, BINARY } = require('./webdriver');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 90000 };

function run(args, env) {
  return new Promise((resolve) => {
    const child = spawn(BINARY, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('exit', (code, signal) => resolve({ code, signal, stderr }));
  });
}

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
  const home = makeDataDir();
  try {
    const env = appEnv(home);
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = await run(['/p/x.jpg'], env);
    assert.equal(result.code, 101);
    assert.match(result.stderr, /^building the application failed: .+\n$/);
  } finally {
    removeDir(home);
  }
});

// Starts the app directly (no driver) until its window shows, then ends it.
async function windowFor(args) {
  const home = makeDataDir();
  // printf gives the shell arguments bytes that are not UTF-8; node's own strings cannot.
  const child = spawn('/bin/sh', ['-c', `exec "$0" ${args}`, BINARY], { env: appEnv(home), stdio: 'ignore' });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  try {
    return await waitUntil(() => {
      if (child.exitCode !== null) throw new Error(`the app ended with ${child.exitCode}`);
      return windowsOf(child.pid)[0];
    }, 30000, 'the window');
  } finally {
    const pids = [child.pid, ...descendantsOf(child.pid)];
    child.kill('SIGTERM');
    await exited;
    await waitUntil(() => !pids.some(alive), 10000, 'the web processes to end').catch(() => {});
    removeDir(home);
  }
}

test('an argument that is not UTF-8 is skipped, never a crash', TIMEOUT, async () => {
  const skipped = await windowFor('"$(printf "/p/caf\\351.jpg")"');
  assert.equal(skipped.frameless, false, 'no launch photo: framed');
  const later = await windowFor('"$(printf "/p/caf\\351.jpg")" /p/ok.jpg');
  assert.equal(later.frameless, true, 'the later photo is the launch photo');
});
