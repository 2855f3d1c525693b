'use strict';
// Window modes and the close guard in the real app: the start chooses the mode
// from the launch photo, the frameless window follows an X pointer drag, and
// closing asks while deletion candidates remain, answered from the keyboard.
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, withApp, waitUntil, alive, sleep } = require('./webdriver');
const { windowsOf } = require('./x11');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };
// GTK's own buttons in English (gettext ignores LANGUAGE under the C locale); the page in Japanese.
const C_LOCALE = { LANG: 'C', LC_ALL: 'C', LANGUAGE: 'ja_JP' };
const JPEG = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'));
const QUESTION_TITLE = '削除候補が残っています';

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

/** A writable folder of three photos; removed by the caller. */
function photoFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-modes-'));
  for (const name of ['a.jpg', 'b.jpg', 'c.jpg']) fs.writeFileSync(path.join(dir, name), JPEG);
  return dir;
}

const pageState = (app) => app.execute(`
  const log = (JSON.parse(localStorage.getItem('kv_oplog_v1') || '{}').entries || [])
    .filter((e) => e.includes('モード切替')).map((e) => e.replace(/^\\[[^\\]]*\\] /, ''));
  return { body: document.body.className.split(' ').sort(), total: document.getElementById('statTotal').textContent,
           current: document.getElementById('curName').textContent, log };`);

const photosShown = (app, total) => waitUntil(async () => (await pageState(app)).total === String(total), 30000, 'the photos');
const mainWindow = (app) => windowsOf(app.pid).find((w) => w.title !== QUESTION_TITLE);
const questions = (app) => windowsOf(app.pid).filter((w) => w.title === QUESTION_TITLE);

/**
 * Watches a window's frame hints from X: call the result to stop and get every
 * state seen, true for frameless (the rule of x11.js windowsOf).
 */
function watchFrame(id) {
  const spy = spawn('xprop', ['-spy', '-id', id, '_MOTIF_WM_HINTS'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let text = '';
  spy.stdout.on('data', (chunk) => { text += chunk; });
  return async () => {
    await sleep(200);
    spy.kill('SIGTERM');
    return text.split('\n').filter(Boolean).map((line) => {
      const hints = (/= ([\dx, a-f]+)$/.exec(line) || [, ''])[1].split(',').map((v) => Number(v.trim()));
      return Boolean(hints.length > 2 && (hints[0] & 2) && hints[2] === 0);
    });
  };
}

/** Answers the close question from the keyboard (the C locale's mnemonics: Alt+Y, Alt+N). */
async function answerQuestion(app, keys) {
  const [box] = await waitUntil(() => { const q = questions(app); return q.length ? q : null; }, 15000, 'the question');
  xdotool('windowfocus', '--sync', box.id);
  xdotool('key', '--clearmodifiers', keys);
}

test('a start with a photo goes frameless into view mode and opens its folder; without one it stays framed', TIMEOUT, async () => {
  const dir = photoFolder();
  try {
    await withApp({ args: [path.join(dir, 'b.jpg')], env: C_LOCALE }, async (app) => {
      await photosShown(app, 3);
      await waitUntil(() => mainWindow(app)?.frameless === true, 5000, 'no frame');
      assert.deepEqual(await pageState(app), {
        body: ['desktop', 'has-files', 'view-mode'], total: '3', current: 'b.jpg', log: ['モード切替：ビューモード'],
      });
      // the page's own start: framed first, frameless once the launch path is known
      const frames = watchFrame(mainWindow(app).id);
      await sleep(300);
      await app.execute('setTimeout(() => location.reload(), 0);');
      await sleep(500);
      await photosShown(app, 3);
      await waitUntil(() => mainWindow(app)?.frameless === true, 5000, 'no frame again');
      const seen = await frames();
      const framedAt = seen.indexOf(false);
      assert.ok(framedAt >= 0 && seen.indexOf(true, framedAt) > framedAt, `frame states from X: ${seen}`);
    });
    await withApp({ env: C_LOCALE }, async (app) => {
      await waitUntil(async () => (await pageState(app)).body.includes('select-mode'), 10000, 'select mode');
      await sleep(500);
      assert.equal(mainWindow(app).frameless, false);
      assert.deepEqual((await pageState(app)).log, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an X pointer drag on the photo moves the window by the pointer\'s distance', TIMEOUT, async () => {
  const dir = photoFolder();
  try {
    await withApp({ args: [path.join(dir, 'a.jpg')], env: C_LOCALE }, async (app) => {
      await photosShown(app, 3);
      const start = await waitUntil(() => { const w = mainWindow(app); return w && w.frameless && w; }, 5000, 'view mode');
      const x = start.x + Math.round(start.width / 2);
      const y = start.y + Math.round(start.height / 2);
      xdotool('mousemove', '--sync', x, y);
      xdotool('mousedown', 1);
      await sleep(300); // the press asks for the window's position first
      for (const [dx, dy] of [[3, 3], [40, 20], [80, 40], [100, 50]]) {
        xdotool('mousemove', x + dx, y + dy);
        await sleep(80);
      }
      xdotool('mouseup', 1);
      const moved = await waitUntil(() => {
        const w = mainWindow(app);
        return w && w.x === start.x + 100 && w.y === start.y + 50 && w;
      }, 5000, `the window at ${start.x + 100},${start.y + 50}`);
      assert.equal(moved.width, start.width);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the close guard: one question for two clicks, No keeps the window, Yes exits with 0 and deletes nothing', TIMEOUT, async () => {
  const dir = photoFolder();
  const app = await startApp({ args: [path.join(dir, 'a.jpg')], env: C_LOCALE, launchItself: true });
  try {
    const registry = path.join(app.dataDir, 'run', 'kivrana-instances.txt');
    await photosShown(app, 3);
    await app.execute("document.getElementById('btnDelCand').click()");
    assert.equal(await app.execute("return document.getElementById('delCount').textContent"), '（1件）');

    await app.execute("const b = document.getElementById('btnWinClose'); b.click(); setTimeout(() => b.click(), 200);");
    await waitUntil(() => questions(app).length > 0, 15000, 'the question');
    await sleep(1000);
    assert.equal(questions(app).length, 1, 'one question for two clicks');
    await answerQuestion(app, 'alt+n');
    await waitUntil(() => questions(app).length === 0, 10000, 'the question to close');
    await sleep(500);
    assert.equal(alive(app.pid), true, 'No keeps the program running');
    assert.equal(await app.execute("return document.getElementById('delCount').textContent"), '（1件）');

    await app.execute('setTimeout(() => __HOST__.window.getCurrentWindow().close(), 0);');
    await answerQuestion(app, 'alt+y');
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(fs.readFileSync(registry, 'utf8'), '');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['a.jpg', 'b.jpg', 'c.jpg']);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a favourite marked just before the close is in the list file after the exit', TIMEOUT, async () => {
  const dir = photoFolder();
  const app = await startApp({ args: [path.join(dir, 'b.jpg')], env: C_LOCALE, launchItself: true });
  try {
    await photosShown(app, 3);
    await app.execute(`document.getElementById('btnPick').click();
      setTimeout(() => __HOST__.window.getCurrentWindow().close(), 50);`);
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(fs.readFileSync(path.join(dir, 'kivrana-favorites.txt'), 'utf8'), 'b.jpg');
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
