'use strict';
// Drives the real host through WebKitWebDriver, speaking the WebDriver HTTP
// protocol directly. Each session gets its own driver on a free port and its
// own data directory (unless one is handed in, to test a restart).
//
//   const app = await startApp({ args: ['/p/x.jpg'] });
//   await app.execute('return document.title');
//   await app.quit();
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..');
const BINARY = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'kivrana');
const START_TIMEOUT_MS = 30000;
const COMMAND_TIMEOUT_MS = 35000;
const EXIT_TIMEOUT_MS = 10000;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Reads until the value equals the wanted one or time runs out, and returns
// the last value read, so a failing assertion shows what was there instead.
async function waitFor(read, want, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let got = await read();
  while (JSON.stringify(got) !== JSON.stringify(want) && Date.now() < end) {
    await sleep(50);
    got = await read();
  }
  return got;
}

async function waitUntil(test, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Process ids of the direct children of a process.
function childrenOf(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return out;
}

function descendantsOf(pid) {
  const children = childrenOf(pid);
  return children.concat(...children.map(descendantsOf));
}

// Processes whose environment names this home: an app and its web
// processes, also once the app has ended and they have lost their parent.
function processesOf(home) {
  const marker = `\0TMPDIR=${path.join(home, 'tmp')}\0`;
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (`\0${fs.readFileSync(`/proc/${entry}/environ`, 'latin1')}`.includes(marker)) pids.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return pids;
}

// Removes a home once no process of it is left (those still there after a
// while are killed): web processes write the home's data until they end.
async function removeHome(home) {
  await waitUntil(() => processesOf(home).length === 0, EXIT_TIMEOUT_MS, 'the processes of the home to end').catch(() => {
    for (const pid of processesOf(home)) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* ended meanwhile */ }
    }
  });
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
}

// A fresh home for one app: website data, cache, and temporary and runtime
// directories of its own (so the instance registry of one test never counts
// another's apps).
function makeDataDir() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-desktop-'));
  fs.mkdirSync(path.join(home, 'tmp'));
  fs.mkdirSync(path.join(home, 'run'), { mode: 0o700 });
  return home;
}

function appEnv(home, env = {}) {
  return {
    ...process.env,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    TMPDIR: path.join(home, 'tmp'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    // A Japanese desktop unless a test asks for another language.
    LANGUAGE: 'ja_JP',
    ...env,
  };
}

class DesktopApp {
  constructor(driver, base, sessionId, appPid, dataDir, ownsDataDir) {
    this.driver = driver;
    this.base = base;
    this.sessionId = sessionId;
    this.pid = appPid;
    this.dataDir = dataDir;
    this.ownsDataDir = ownsDataDir;
  }

  async command(method, suffix, body) {
    return request(this.base, method, `/session/${this.sessionId}${suffix}`, body);
  }

  // Runs a script body in the page (return its result; a returned promise is awaited), once the
  // page has drawn the frame after the earlier scripts: the page redraws what they changed in it.
  execute(script, args = []) {
    const framed = 'const args = arguments; return new Promise((resolve) => { requestAnimationFrame(() => resolve());'
      + ` setTimeout(resolve, 250); }).then(() => (async function () { ${script}\n}).apply(null, args));`;
    return this.command('POST', '/execute/sync', { script: framed, args });
  }

  title() {
    return this.command('GET', '/title');
  }

  url() {
    return this.command('GET', '/url');
  }

  windowRect() {
    return this.command('GET', '/window/rect');
  }

  // The page's viewport as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  // Ends the session and the app; leaves the data directory for a restart.
  async close() {
    // The app and its web processes, which write the data directory until they
    // end; taken first, since they lose their parent when the app ends.
    const pids = this.pid ? [this.pid, ...descendantsOf(this.pid)] : [];
    try {
      if (this.sessionId) await this.command('DELETE', '');
    } catch { /* the driver may already be gone */ }
    this.sessionId = null;
    try {
      await waitUntil(() => !pids.some(alive), EXIT_TIMEOUT_MS, 'the app to end');
    } catch {
      for (const pid of pids.filter(alive)) process.kill(pid, 'SIGKILL');
    }
    await stopDriver(this.driver);
  }

  // close, and remove the data directory when this session made it.
  async quit() {
    await this.close();
    if (this.ownsDataDir) await removeHome(this.dataDir);
  }
}

async function request(base, method, suffix, body) {
  const response = await fetch(base + suffix, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
  });
  const reply = await response.json();
  if (!response.ok) {
    const { error, message } = reply.value || {};
    const failure = new Error(`${method} ${suffix}: ${error}: ${message}`);
    failure.webdriverError = error;
    failure.webdriverMessage = message;
    throw failure;
  }
  return reply.value;
}

async function stopDriver(driver) {
  if (driver.exitCode !== null || driver.signalCode !== null) return;
  const ended = new Promise((resolve) => driver.once('exit', resolve));
  driver.kill('SIGTERM');
  await Promise.race([ended, sleep(EXIT_TIMEOUT_MS)]);
  if (driver.exitCode === null && driver.signalCode === null) driver.kill('SIGKILL');
}

/**
 * Starts the app with --automation under a fresh driver on a free port.
 * @param {{args?: string[], env?: object, dataDir?: string, launchItself?: boolean}} options
 *   dataDir: home to reuse (website data, cache, temporary directory; a fresh one by default)
 *   launchItself: start the app here, not through the driver, so that `exited` gives its exit code
 */
async function startApp({ args = [], env = {}, dataDir, launchItself = false, binary = BINARY } = {}) {
  const ownsDataDir = !dataDir;
  const home = dataDir || makeDataDir();
  const port = await freePort();
  let app = null;
  let driverArgs = [`--port=${port}`];
  if (launchItself) {
    const inspector = `127.0.0.1:${await freePort()}`;
    app = spawn(binary, ['--automation', ...args], {
      env: appEnv(home, { ...env, WEBKIT_INSPECTOR_SERVER: inspector }),
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    app.stderrText = '';
    app.stderr.on('data', (chunk) => { app.stderrText += chunk; });
    app.exited = new Promise((resolve) => app.once('exit', (code, signal) => resolve({ code, signal })));
    driverArgs.push(`--target=${inspector}`);
  }
  const driver = spawn('WebKitWebDriver', driverArgs, {
    env: appEnv(home, env),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => { driverLog += chunk; });
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitUntil(async () => {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driverLog}`);
      try {
        return (await request(base, 'GET', '/status')).ready;
      } catch {
        return false;
      }
    }, START_TIMEOUT_MS, 'WebKitWebDriver');
    const browserOptions = app ? {} : { binary, args: ['--automation', ...args] };
    const session = await request(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': browserOptions } },
    });
    const appPid = app ? app.pid : childrenOf(driver.pid)[0];
    const desktop = new DesktopApp(driver, base, session.sessionId, appPid, home, ownsDataDir);
    desktop.process = app;
    return desktop;
  } catch (error) {
    const pids = app ? [app.pid] : childrenOf(driver.pid);
    for (const pid of pids.flatMap((p) => [p, ...descendantsOf(p)])) process.kill(pid, 'SIGKILL');
    await stopDriver(driver);
    if (ownsDataDir) await removeHome(home);
    throw error;
  }
}

// Runs the body against a freshly started app and always quits it.
async function withApp(options, body) {
  const app = await startApp(options);
  try {
    await body(app);
  } finally {
    await app.quit();
  }
}

// A process's start time in whole seconds since the epoch, from procfs.
function processStartTime(pid) {
  const btime = Number(/^btime (\d+)$/m.exec(fs.readFileSync('/proc/stat', 'utf8'))[1]);
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  return btime + Math.floor(ticks / 100);
}

// Ends a relaunched instance and the web processes below it.
async function endInstance(pid) {
  const pids = [pid, ...descendantsOf(pid)];
  process.kill(pid, 'SIGTERM');
  await waitUntil(() => !pids.some(alive), 10000, 'the new instance to end').catch(() => {
    for (const left of pids.filter(alive)) process.kill(left, 'SIGKILL');
  });
}

// Running processes started from exactly this file (a replaced file reads "… (deleted)").
function runningFrom(file) {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((entry) => {
    try {
      return fs.readlinkSync(`/proc/${entry}/exe`) === file;
    } catch {
      return false;
    }
  }).map(Number);
}

module.exports = {
  startApp, withApp, makeDataDir, removeHome, appEnv, sleep, waitFor, waitUntil, alive, descendantsOf,
  processStartTime, endInstance, runningFrom, BINARY, ROOT,
};
