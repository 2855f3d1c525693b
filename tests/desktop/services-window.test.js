'use strict';
// The window service through the real host: frame, position and scale, and
// the close request with and without the page's consent.
const assert = require('node:assert/strict');
const { test } = require('node:test');

const { withApp, waitUntil, alive, descendantsOf, sleep } = require('./webdriver');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 90000 };
const inPage = (app, code) => app.execute(`const W = __HOST__.window.getCurrentWindow(); return (async () => { ${code} })();`);

// Runs page code that ends the app (from a timer, since the driver's call
// fails when the window goes), and waits for the app and its web processes.
async function endsApp(app, code, ms, webMs = 10000) {
  const pids = [app.pid, ...descendantsOf(app.pid)];
  await inPage(app, `setTimeout(async () => { ${code} }, 300);`);
  const asked = Date.now();
  await waitUntil(() => !alive(app.pid), ms, 'the app to end');
  const took = Date.now() - asked;
  await waitUntil(() => !pids.some(alive), webMs, 'the web processes to end');
  return took;
}

// The page's own start sets the frame once it knows the launch photo; calls made
// before that would be undone.
const modeChosen = (app) => waitUntil(
  () => app.execute("return performance.getEntriesByName('host get_launch_file').length > 0"), 10000, 'the page to choose its mode');

test('frame, scale and position follow the page\'s calls', TIMEOUT, () =>
  withApp({}, async (app) => {
    await modeChosen(app);
    await inPage(app, 'await W.setDecorations(false);');
    await waitUntil(() => windowsOf(app.pid)[0]?.frameless === true, 5000, 'the frame to go');
    await inPage(app, 'await W.setDecorations(true);');
    await waitUntil(() => windowsOf(app.pid)[0]?.frameless === false, 5000, 'the frame to return');

    assert.equal(await inPage(app, 'return W.scaleFactor();'), 1);
    await inPage(app, 'await W.setPosition(new __HOST__.dpi.LogicalPosition(100, 50));');
    await waitUntil(() => windowsOf(app.pid)[0]?.x === 100 && windowsOf(app.pid)[0]?.y === 50, 5000, 'the move');
    assert.deepEqual(await inPage(app, 'const p = await W.outerPosition(); return [p.type, p.x, p.y];'),
      ['Physical', 100, 50]);
    // The plain record the page passes where the position type is missing.
    await inPage(app, "await W.setPosition({ type: 'Logical', x: 130.4, y: 70.6 });");
    await waitUntil(() => windowsOf(app.pid)[0]?.x === 130 && windowsOf(app.pid)[0]?.y === 71, 5000, 'the second move');
    assert.match(await inPage(app, "return W.setPosition({ x: 'left' }).then(() => 'moved', (e) => e.message);"),
      /not a pair of numbers/);

    assert.equal(await inPage(app, 'await W.minimize(); await W.toggleMaximize(); return "answered";'), 'answered');
  }));

test('a close without a close handler ends the app at once', TIMEOUT, () =>
  withApp({}, async (app) => {
    await endsApp(app, 'await W.close();', 5000);
  }));

test('a close handler that prevents keeps the window; destroy then ends the app', TIMEOUT, () =>
  withApp({}, async (app) => {
    await inPage(app, `window.closeAsked = 0;
      await W.onCloseRequested((event) => { window.closeAsked += 1; event.preventDefault(); });
      await W.close();`);
    await waitUntil(() => app.execute('return window.closeAsked'), 5000, 'the handler to run');
    await sleep(1000);
    assert.equal(alive(app.pid), true);
    assert.equal(windowsOf(app.pid).length, 1);
    await endsApp(app, 'await W.destroy();', 5000);
  }));

test('a close handler that lets the close go ends the app once it has finished', TIMEOUT, () =>
  withApp({}, async (app) => {
    await inPage(app, 'await W.onCloseRequested(async () => { await new Promise((r) => setTimeout(r, 300)); });');
    await endsApp(app, 'await W.close();', 5000);
  }));

test('removing the close handler restores the plain close', TIMEOUT, () =>
  withApp({}, async (app) => {
    await inPage(app, `const off = await W.onCloseRequested((event) => event.preventDefault());
      off();
      await new Promise((r) => setTimeout(r, 200));`);
    await endsApp(app, 'await W.close();', 5000);
  }));

test('a page that does not take the close request within seconds is closed anyway', TIMEOUT, () =>
  withApp({}, async (app) => {
    // The handler blocks the page's script thread for 12 s; its web process
    // ends only after that.
    await inPage(app, 'await W.onCloseRequested(() => { const end = Date.now() + 12000; while (Date.now() < end); });');
    const took = await endsApp(app, 'await W.close();', 10000, 20000);
    assert.ok(took >= 4000, `closed after ${took} ms, before the page had its chance`);
  }));
