'use strict';
// The process service's restart through the real host: the same program
// starts again with the same arguments, even with the instance limit reached.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const {
  startApp, makeDataDir, removeHome, waitUntil, alive, processStartTime, endInstance, runningFrom, BINARY,
} = require('./webdriver');

const TIMEOUT = { timeout: 90000 };

// Running processes of this program whose arguments are exactly these.
function instancesWith(args) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== fs.realpathSync(BINARY)) continue;
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').slice(1, -1);
      if (JSON.stringify(argv) === JSON.stringify(args)) found.push(Number(entry));
    } catch { /* gone meanwhile, or not ours to read */ }
  }
  return found;
}

test('relaunch starts the same program with the same arguments while two other instances run', TIMEOUT, async () => {
  const home = makeDataDir();
  const registry = path.join(home, 'run', 'kivrana-instances.txt');
  const other = `${process.pid}:${processStartTime(process.pid)}`;  // stands for two other running instances
  fs.writeFileSync(registry, [other, other].join('\n'));
  const photo = path.join(home, 'Relaunch Test', 'IMG_0007.JPG');
  const args = ['--automation', photo, '--later'];
  const app = await startApp({ args: args.slice(1), dataDir: home });
  let successor = null;
  try {
    assert.deepEqual(instancesWith(args), [app.pid]);
    await app.execute('setTimeout(() => __HOST__.process.relaunch(), 300);');
    await waitUntil(() => !alive(app.pid), 10000, 'the first instance to end');
    successor = await waitUntil(() => instancesWith(args)[0], 10000, 'the new instance');
    // Registered in its own right: the first one left before it started.
    await waitUntil(() => fs.readFileSync(registry, 'utf8').includes(`${successor}:`), 10000, 'the new registry entry');
    assert.deepEqual(fs.readFileSync(registry, 'utf8').split('\n'), [other, other, `${successor}:${processStartTime(successor)}`]);
  } finally {
    if (successor) await endInstance(successor);
    await app.quit();
    await removeHome(home);
  }
});

test('after its file was replaced, relaunch starts the new file with the same arguments', TIMEOUT, async () => {
  const home = makeDataDir();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-swap-'));
  const program = path.join(folder, 'kivrana');
  fs.copyFileSync(BINARY, program);
  fs.chmodSync(program, 0o755);
  const app = await startApp({ binary: program, args: ['--swapped'], dataDir: home });
  let successor = null;
  try {
    // What an install does: a new file renamed over the running one.
    const fresh = path.join(folder, '.kivrana.new');
    fs.copyFileSync(BINARY, fresh);
    fs.chmodSync(fresh, 0o755);
    fs.renameSync(fresh, program);
    assert.match(fs.readlinkSync(`/proc/${app.pid}/exe`), / \(deleted\)$/);

    await app.execute('setTimeout(() => __HOST__.process.relaunch(), 300);');
    await waitUntil(() => !alive(app.pid), 10000, 'the first instance to end');
    successor = await waitUntil(() => runningFrom(program)[0], 10000, 'an instance from the new file');
    const argv = fs.readFileSync(`/proc/${successor}/cmdline`, 'utf8').split('\0').slice(0, -1);
    assert.deepEqual(argv, [program, '--automation', '--swapped']);
  } finally {
    if (successor) await endInstance(successor);
    await app.quit();
    await removeHome(home);
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
