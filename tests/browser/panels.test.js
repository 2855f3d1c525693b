'use strict';
// Panels in Chromium with real mouse input: the side panel and filmstrip
// splitters, the handles and their peeks, the side panel's sections reordered
// and capped across a reload, window resizes, and view mode over a fake host.
// Screenshots of the collapsed and peeking states go to test-artifacts/.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ARTIFACTS, withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 90_000;
const VIEWPORT = { width: 1360, height: 900 };
const PHOTO_FILE = path.join(FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS1Pro_1.jpg');
const KV_KEY = 'kv_settings_v1';

async function openPhoto(page) {
  await page.setInputFiles('#fileInputMulti', [PHOTO_FILE]);
  await page.waitForFunction(() => document.getElementById('curName').textContent === 'FujiFilm_FinePixS1Pro_1.jpg');
}

const boxOf = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
}, selector);
const hasClass = (page, selector, name) => page.evaluate(([s, n]) => document.querySelector(s).classList.contains(n),
  [selector, name]);
/** Rendered: neither it nor an ancestor is out of the layout. */
const displayed = (page, selector) => page.evaluate((s) => document.querySelector(s).getClientRects().length > 0, selector);
/** The box of an element scrolled to the middle of the side panel first. */
const boxInView = async (page, selector) => {
  await page.evaluate((s) => document.querySelector(s).scrollIntoView({ block: 'center' }), selector);
  return boxOf(page, selector);
};
const saved = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) || '{}'), KV_KEY);
const sideWidth = async (page) => Math.round((await boxOf(page, '.side')).width);

/** A real mouse drag: press at from, then one move per point, release at the last. */
async function mouseDrag(page, from, points) {
  await page.mouse.move(...from);
  await page.mouse.down();
  for (const at of points) await page.mouse.move(...at);
  await page.mouse.up();
}

async function screenshot(page, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, `panels-${name}.png`) });
}

test('side splitter: below 110 px the release collapses, the handle reopens at the earlier width', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await openPhoto(page);
    const right = (await boxOf(page, '#layout')).right;
    const split = await boxOf(page, '#vSplit');
    const from = [split.x + 4, 400];
    await mouseDrag(page, from, [[right - 500, 400]]);
    assert.equal(await sideWidth(page), 500);
    await mouseDrag(page, [right - 496, 400], [[right - 100, 400]]);
    assert.equal(await hasClass(page, '#layout', 'side-closed'), true);
    assert.equal(await displayed(page, '.side'), false);
    assert.equal(await displayed(page, '#sideHandle'), true);
    assert.equal((await saved(page)).sideOpen, false);
    await page.mouse.move(700, 400);
    await page.waitForFunction(() => !document.querySelector('.side').classList.contains('peek'));
    await screenshot(page, 'side-collapsed');

    await page.mouse.click(right - 3, 400);
    assert.equal(await hasClass(page, '#layout', 'side-closed'), false);
    assert.equal(await sideWidth(page), 500, 'reopened at the earlier width');

    // back above 110 px before the release: the panel stays, at 240 px or more
    await mouseDrag(page, [right - 496, 400], [[right - 100, 400], [right - 200, 400]]);
    assert.equal(await hasClass(page, '#layout', 'side-closed'), false);
    assert.equal(await sideWidth(page), 240);
    assert.deepEqual(info.errors, []);
  }, { viewport: VIEWPORT });
});

test('filmstrip splitter: released under 46 px the dock collapses; its handle peeks, clicks and drags', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openPhoto(page);
    const split = await boxOf(page, '#hSplit');
    const bottom = (await boxOf(page, '.maincol')).bottom;
    const underbar = (await boxOf(page, '#underbar')).height;
    // the pointer marks the stage's lower edge: 150 px of filmstrip
    await mouseDrag(page, [400, split.y + 5], [[400, bottom - underbar - 150]]);
    assert.equal(Math.round((await boxOf(page, '#filmstrip')).height), 150);
    await mouseDrag(page, [400, bottom - underbar - 150 + 5], [[400, bottom - underbar - 40]]);
    assert.equal(await displayed(page, '#bottomDock'), false);
    assert.equal(await displayed(page, '#filmHandle'), true);
    assert.equal((await saved(page)).filmCollapsed, true);
    await screenshot(page, 'dock-collapsed');

    await page.mouse.move(400, bottom - 3);
    await page.waitForFunction(() => document.getElementById('bottomDock').classList.contains('bottom-peek'));
    await screenshot(page, 'dock-peeking');
    await page.mouse.move(400, 300);
    await page.waitForFunction(() => !document.getElementById('bottomDock').classList.contains('bottom-peek'));

    await page.mouse.click(400, bottom - 3);
    assert.equal(await hasClass(page, '#bottomDock', 'bottom-off'), false);
    assert.equal(Math.round((await boxOf(page, '#filmstrip')).height), 150, 'restored at its height');

    await mouseDrag(page, [400, bottom - underbar - 150 + 5], [[400, bottom - underbar - 40]]);
    await mouseDrag(page, [400, bottom - 3], [[400, bottom - 30], [400, bottom - 60], [400, bottom - underbar - 200]]);
    assert.equal(await hasClass(page, '#bottomDock', 'bottom-off'), false);
    assert.equal(Math.round((await boxOf(page, '#filmstrip')).height), 200, 'the drag sized it');
    assert.equal((await saved(page)).filmCollapsed, false);
  }, { viewport: VIEWPORT });
});

test('side handle: a drag opens and sizes; the peek stays from handle to panel and ends 260 ms after leaving', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openPhoto(page);
    const right = (await boxOf(page, '#layout')).right;
    await mouseDrag(page, [(await boxOf(page, '#vSplit')).x + 4, 400], [[right - 60, 400]]);
    await page.mouse.move(700, 400);

    await page.evaluate(() => {
      const side = document.querySelector('.side');
      window.__peekChanges = [];
      new MutationObserver(() => window.__peekChanges.push([side.classList.contains('peek'), performance.now()]))
        .observe(side, { attributes: true, attributeFilter: ['class'] });
    });
    await page.mouse.move(right - 3, 400);
    await page.mouse.move(right - 200, 400, { steps: 4 });
    const left = await page.evaluate(() => performance.now());
    await page.mouse.move(400, 400);
    await page.waitForFunction(() => !document.querySelector('.side').classList.contains('peek'));
    const changes = await page.evaluate(() => window.__peekChanges);
    assert.deepEqual(changes.map(([on]) => on), [true, false], 'one peek, no flicker on the way to the panel');
    assert.ok(changes[1][1] - left >= 250, `closed ${changes[1][1] - left} ms after leaving`);

    await page.mouse.move(right - 3, 400);
    await page.waitForFunction(() => document.querySelector('.side').classList.contains('peek'));
    await screenshot(page, 'side-peeking');
    await mouseDrag(page, [right - 3, 400], [[right - 30, 400], [right - 300, 400], [right - 420, 400]]);
    assert.equal(await hasClass(page, '#layout', 'side-closed'), false);
    assert.equal(await sideWidth(page), 420);
    const stored = await saved(page);
    assert.deepEqual([stored.sideOpen, stored.sideRatio], [true, 420 / right]);
  }, { viewport: VIEWPORT });
});

/** The section ids in the side panel's order. */
const sectionOrder = (page) => page.evaluate(() => [...document.querySelectorAll('.side-scroll > .side-sec')]
  .map((s) => s.dataset.sec));

test('sections: reordered by their grips, capped by height; order, hidden sections and caps survive a reload', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openPhoto(page);
    await page.evaluate(() => { document.querySelector('.side-scroll').scrollTop = 0; });
    const grip = await boxOf(page, '.side-sec[data-sec="stats"] .sec-drag');
    const finish = await boxOf(page, '.side-sec[data-sec="finish"]');
    assert.ok(finish.y > 0 && grip.bottom < VIEWPORT.height, 'both in view');
    await mouseDrag(page, [grip.x + 3, grip.y + 5], [[grip.x + 3, grip.y - 20], [grip.x + 3, finish.y + 4]]);
    const order = ['loupe', 'stats', 'finish', 'burst', 'place', 'fav', 'del', 'exif', 'keys'];
    assert.deepEqual(await sectionOrder(page), order);
    assert.deepEqual((await saved(page)).sideLayout.order, order);

    const resize = await boxInView(page, '.side-sec[data-sec="finish"] > .sec-resize');
    const before = await boxOf(page, '.side-sec[data-sec="finish"]');
    await mouseDrag(page, [resize.x + resize.width / 2, resize.y + 6], [[resize.x + resize.width / 2, resize.y - 54]]);
    const cap = Math.round(before.height - 60);
    assert.equal(await hasClass(page, '.side-sec[data-sec="finish"]', 'sec-capped'), true);
    assert.equal(Math.round((await boxOf(page, '.side-sec[data-sec="finish"]')).height), cap);
    assert.equal((await saved(page)).sideLayout.heights.finish, cap);

    // the settings dialog's hidden flag, stored beside them
    await page.evaluate((key) => {
      const kv = JSON.parse(localStorage.getItem(key));
      kv.sideLayout.hidden = { burst: true };
      localStorage.setItem(key, JSON.stringify(kv));
    }, KV_KEY);
    await page.reload({ waitUntil: 'load' });
    assert.deepEqual(await sectionOrder(page), order);
    assert.equal(await displayed(page, '.side-sec[data-sec="burst"]'), false);
    assert.equal(await page.evaluate(() => document.querySelector('.side-sec[data-sec="finish"]').style.maxHeight), `${cap}px`);

    // a double click on the height grip gives the section its own height again
    const again = await boxInView(page, '.side-sec[data-sec="finish"] > .sec-resize');
    await page.mouse.dblclick(again.x + again.width / 2, again.y + 6);
    assert.equal(await hasClass(page, '.side-sec[data-sec="finish"]', 'sec-capped'), false);
    assert.equal((await saved(page)).sideLayout.heights.finish, undefined);
  }, { viewport: VIEWPORT });
});

test('a section drag released outside the window ends there', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const grip = await boxInView(page, '.side-sec[data-sec="place"] .sec-drag');
    await page.mouse.move(grip.x + 3, grip.y + 5);
    await page.mouse.down();
    await page.mouse.move(grip.x + 3, grip.y - 40);
    assert.equal(await hasClass(page, '.side-sec[data-sec="place"]', 'dragging'), true);
    await page.mouse.move(VIEWPORT.width + 80, VIEWPORT.height + 80);
    await page.mouse.up();
    await page.waitForFunction(() => !document.querySelector('.side-sec.dragging'));
    const order = await sectionOrder(page);
    await page.mouse.move(grip.x + 3, 80);
    assert.deepEqual(await sectionOrder(page), order, 'the section no longer follows the pointer');
  }, { viewport: VIEWPORT });
});

test('after a window resize the side panel keeps its fraction within its bounds; nothing is saved', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openPhoto(page);
    const right = (await boxOf(page, '#layout')).right;
    await mouseDrag(page, [(await boxOf(page, '#vSplit')).x + 4, 400], [[right - 544, 400]]);
    const stored = await page.evaluate((key) => localStorage.getItem(key), KV_KEY);
    const cases = [
      // viewport width, side panel width: 0.4 of the layout within 240 .. 720 (at most 900 px: 46 % of the viewport)
      [1000, 400], [1800, 720], [1360, 544], [560, 240],
    ];
    for (const [width, expected] of cases) {
      await page.setViewportSize({ width, height: 900 });
      await page.waitForFunction((w) => Math.round(document.querySelector('.side').getBoundingClientRect().width) === w,
        Math.min(expected, width <= 900 ? Math.floor(width * 0.46) : expected));
    }
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), KV_KEY), stored);
  }, { viewport: VIEWPORT });
});

/** A desktop host with a launch photo (view mode) and settings with the dock and the top bar collapsed. */
const viewModeHost = `(() => {
  localStorage.setItem(${JSON.stringify(KV_KEY)}, JSON.stringify({ filmCollapsed: true, topOpen: false, sideOpen: false }));
  const bytes = Uint8Array.from(atob(${JSON.stringify(fs.readFileSync(PHOTO_FILE).toString('base64'))}), (c) => c.charCodeAt(0));
  const idle = async () => {};
  const win = { setDecorations: idle, outerPosition: async () => ({ x: 0, y: 0 }), scaleFactor: async () => 1,
    setPosition: idle, minimize: idle, toggleMaximize: idle, onCloseRequested: async () => () => {} };
  window.__HOST__ = {
    core: { invoke: async (cmd) => (cmd === 'get_launch_file' ? '/shots/a.jpg' : null) },
    fs: {
      readDir: async () => [{ name: 'a.jpg', isFile: true, isDirectory: false, size: bytes.length, mtime: 0 }],
      readFile: async (p, r) => (r ? bytes.slice(r.offset, r.offset + r.length) : bytes.slice()),
    },
    window: { getCurrentWindow: () => win },
  };
})();`;

test('view mode shows the filmstrip whenever it is on and no handle; select mode collapses again', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await page.waitForFunction(() => document.body.classList.contains('view-mode'));
    await page.waitForFunction(() => document.getElementById('curName').textContent === 'a.jpg');
    const handles = ['#topHandle', '#filmHandle', '#sideHandle'];
    const shown = async () => Promise.all(['#filmstrip', ...handles, '#topbar'].map((s) => displayed(page, s)));
    assert.deepEqual(await shown(), [true, false, false, false, false]);
    await page.evaluate(() => document.getElementById('btnToSelect').click());
    await page.waitForFunction(() => document.body.classList.contains('select-mode'));
    assert.deepEqual(await shown(), [false, true, true, true, false], 'the dock and the top bar collapsed again');
    assert.equal(await displayed(page, '#bottomDock'), false);
    await page.evaluate(() => document.getElementById('btnVFilm').click());
    assert.equal((await saved(page)).filmOn, false);
    await page.evaluate(() => document.getElementById('btnVFilm').click());
    assert.deepEqual(await shown(), [true, true, false, true, false], 'switched on, the dock is restored');
  }, { viewport: VIEWPORT, initScript: { content: viewModeHost } });
});
