'use strict';
// The real host under WebKitWebDriver: its window, the page it serves from
// memory, the __HOST__ interface, the page's policy and its stored data.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, withApp, removeHome, waitFor, ROOT } = require('./webdriver');
const { windowsOf } = require('./x11');

const PAGE_URL = 'kivrana://localhost/index.html';
const BROWSER_BUILD = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'page', 'index.html');
const TIMEOUT = { timeout: 90000 };

test('opens the window "main" as Kivrana at 1360 x 900, no smaller than 900 x 600, showing the embedded page', TIMEOUT, () =>
  withApp({}, async (app) => {
    const [window, ...others] = windowsOf(app.pid);
    assert.deepEqual(others, []);
    assert.equal(window.title, 'Kivrana');
    assert.deepEqual([window.width, window.height], [1360, 900]);
    assert.deepEqual([window.x, window.y], [280, 90], 'centred on the 1920 x 1080 screen');
    assert.deepEqual([window.minWidth, window.minHeight], [900, 600]);
    assert.equal(window.frameless, false, 'a plain start gets its frame from the set-up hook');
    assert.equal(window.icon, true);

    assert.equal(await app.url(), PAGE_URL);
    const built = fs.readFileSync(BROWSER_BUILD, 'utf8');
    const served = await app.execute('return document.documentElement.outerHTML.length > 0 && document.title');
    assert.equal(served, /<title>(.*?)<\/title>/s.exec(built)[1]);

    const shot = await app.screenshot();
    assert.equal(shot.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([shot.readUInt32BE(16), shot.readUInt32BE(20)], [1360, 900], 'the page fills the window');
  }));

test('the page has idle callbacks, and one runs', TIMEOUT, () =>
  withApp({}, async (app) => {
    const ran = await app.execute(`return new Promise((resolve) => {
      if (typeof requestIdleCallback !== 'function') return resolve('none');
      requestIdleCallback((deadline) => resolve(typeof deadline.timeRemaining()), { timeout: 5000 });
    });`);
    assert.equal(ran, 'number');
  }));

test('a photo argument opens the window frameless, even one that looks like an option', TIMEOUT, () =>
  withApp({ args: ['--verbose', '--x.JPG', '/p/later.jpg'] }, async (app) => {
    const [window] = windowsOf(app.pid);
    assert.equal(window.frameless, true);
    assert.equal(window.title, 'Kivrana');
  }));

test('__HOST__ is in place in the page and the page cannot replace it', TIMEOUT, () =>
  withApp({}, async (app) => {
    const seen = await app.execute(`
      const d = Object.getOwnPropertyDescriptor(window, '__HOST__');
      window.__HOST__ = 'replaced';
      return { writable: d.writable, configurable: d.configurable, invoke: typeof __HOST__.core.invoke,
               still: typeof window.__HOST__, shell: 'shell' in __HOST__ };`);
    assert.deepEqual(seen, { writable: false, configurable: false, invoke: 'function', still: 'object', shell: false });
  }));

test('invoke reaches the host and every unknown command is rejected by name', TIMEOUT, () =>
  withApp({}, async (app) => {
    const outcomes = await app.execute(`
      const names = ['nope', 'Get_launch_file', 'nosuch.service', '../index.html', '日本語'];
      return Promise.all(names.map((name) => __HOST__.core.invoke(name, { a: 1 })
        .then((value) => ({ name, resolved: value }), (error) => ({ name, rejected: error.message, code: error.code }))));`);
    for (const outcome of outcomes) {
      assert.deepEqual(outcome, { name: outcome.name, rejected: `unknown command: ${outcome.name}`, code: 'not_found' });
    }
    const bytes = await app.execute(`
      const call = (body) => __HOST__.core.invoke('nope', body).then(() => 'resolved', (e) => e.message);
      return Promise.all([call(new Uint8Array([0, 255, 1])), call(new Uint8Array(8 * 1024 * 1024))]);`);
    assert.deepEqual(bytes, ['unknown command: nope', 'unknown command: nope'], 'binary bodies, small and large');
  }));

test('a host call made outside __HOST__ is answered the same way, and a GET is refused', TIMEOUT, () =>
  withApp({}, async (app) => {
    const answers = await app.execute(`
      const post = await fetch('kivrana://localhost/.host/nope', { method: 'POST', body: '{}' });
      const get = await fetch('kivrana://localhost/.host/nope');
      const missing = await fetch('kivrana://localhost/nothing.html');
      return [post.status, await post.json(), get.status, missing.status];`);
    assert.deepEqual(answers, [404, { code: 'not_found', message: 'unknown command: nope' }, 400, 404]);
  }));

test('the policy lets the page\'s inline script, blob: and data: images and host calls through, and nothing else', TIMEOUT, () =>
  withApp({}, async (app) => {
    const result = await app.execute(`
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const inline = document.createElement('script');
      inline.textContent = 'window.inlineRan = true;';
      document.head.append(inline);

      const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
      const load = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('failed');
        img.src = src;
      });
      const bytes = Uint8Array.from(atob(PNG), (c) => c.charCodeAt(0));
      const data = await load('data:image/png;base64,' + PNG);
      const blob = await load(URL.createObjectURL(new Blob([bytes], { type: 'image/png' })));
      const remoteImage = await load('https://example.com/x.png');
      const remoteFetch = await fetch('https://example.com/').then(() => 'fetched', () => 'blocked');
      let evalResult;
      try { evalResult = eval('1 + 1'); } catch (e) { evalResult = e.name; }
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { inline: window.inlineRan === true, data, blob, remoteImage, remoteFetch, evalResult,
               violations: [...new Set(violations)].sort() };`);
    assert.deepEqual(result, {
      inline: true, data: 'loaded', blob: 'loaded', remoteImage: 'failed', remoteFetch: 'blocked', evalResult: 'EvalError',
      violations: ['connect-src', 'img-src', 'script-src'],
    });
  }));

test('the page stays on its own origin: other addresses are refused', TIMEOUT, () =>
  withApp({}, async (app) => {
    // After each refused address a same-origin canary navigation follows; once
    // the canary has arrived the refusal is decided, and the refused address
    // left no history entry of its own.
    const targets = ['https://example.com/', 'file:///etc/passwd', 'kivrana://elsewhere/index.html', 'about:blank'];
    for (const [round, target] of targets.entries()) {
      await app.execute('location.href = arguments[0];', [target]);
      const canary = `${PAGE_URL}?canary=${round}`;
      await app.execute('location.href = arguments[0];', [canary]);
      assert.equal(await waitFor(() => app.url(), canary), canary, target);
      assert.equal(await waitFor(() => app.execute('return history.length'), round + 2), round + 2, target);
    }
    assert.equal(await app.execute('return window.open("https://example.com/") === null'), true);
  }));

test('browser storage survives a restart with the same data directory', TIMEOUT, async () => {
  const first = await startApp({});
  const dataDir = first.dataDir;
  try {
    assert.equal(await first.execute('localStorage.setItem("kv_settings_v1", "{\\"lang\\":\\"de\\"}"); return 1'), 1);
    await first.close();
    await withApp({ dataDir }, async (second) => {
      assert.equal(await second.execute('return localStorage.getItem("kv_settings_v1")'), '{"lang":"de"}');
    });
  } finally {
    await removeHome(dataDir);
  }
});
