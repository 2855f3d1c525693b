'use strict';
// View mode in Chromium over a recording fake host: the hover zones, the
// window drag by real mouse input, the room of the window buttons, and the
// browser build, which never shows a view-mode control.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 60_000;
const PHOTO = fs.readFileSync(path.join(FIXTURES, 'camera-jpeg', 'FujiFilm_FinePixS1Pro_1.jpg'));
const WINDOW_AT = { x: 300, y: 200 };

/**
 * The host: a launch photo in a one-photo folder, and a window whose every call
 * lands in window.__calls; it never moves, so screen positions stay put.
 */
const fakeHost = `(() => {
  const bytes = Uint8Array.from(atob(${JSON.stringify(PHOTO.toString('base64'))}), (c) => c.charCodeAt(0));
  const calls = window.__calls = [];
  const rec = (name, answer) => async (...args) => { calls.push([name, ...args]); return answer; };
  const win = {
    setDecorations: rec('setDecorations'), outerPosition: rec('outerPosition', ${JSON.stringify(WINDOW_AT)}),
    scaleFactor: rec('scaleFactor', 1), setPosition: rec('setPosition'), minimize: rec('minimize'),
    toggleMaximize: rec('toggleMaximize'), onCloseRequested: rec('onCloseRequested', () => {}),
  };
  window.__HOST__ = {
    core: { invoke: async (cmd) => (cmd === 'get_launch_file' ? '/shots/a.jpg' : null) },
    fs: {
      readDir: async () => [{ name: 'a.jpg', isFile: true, isDirectory: false, size: bytes.length, mtime: 0 }],
      readFile: async (p, r) => (r ? bytes.slice(r.offset, r.offset + r.length) : bytes.slice()),
    },
    window: { getCurrentWindow: () => win },
    dpi: { LogicalPosition: class { constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; } } },
  };
})();`;

const calls = (page, name) => page.evaluate((n) => window.__calls.filter(([c]) => c === n).map(([, ...a]) => a), name);
const positions = async (page) => (await calls(page, 'setPosition')).map(([p]) => [p.x, p.y]);
const shownIds = (page) => page.evaluate(() => ['viewTopBar', 'viewCorner', 'viewWinBtns', 'viewPillBar']
  .filter((id) => document.getElementById(id).classList.contains('show')));

async function openInViewMode(page) {
  await page.waitForFunction(() => document.body.classList.contains('view-mode'));
  await page.waitForFunction(() => {
    const img = document.getElementById('mainImg');
    return img.complete && img.naturalWidth > 0 && img.offsetWidth > 0;
  });
}

/** A press on the photo that waits until the drag knows the window's position. */
async function pressPhoto(page, x, y) {
  const asked = (await calls(page, 'outerPosition')).length;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.waitForFunction((n) => window.__calls.filter(([c]) => c === 'outerPosition').length > n, asked);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

test('view mode: the top controls under 56 px, the pill bar within 150 px of the bottom', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openInViewMode(page);
    assert.deepEqual((await calls(page, 'setDecorations')).map(([on]) => on), [true, false], 'framed at start, then frameless');
    const cases = [[55, ['viewTopBar', 'viewCorner', 'viewWinBtns']], [56, []], [900 - 149, ['viewPillBar']], [900 - 150, []]];
    for (const [y, expected] of cases) {
      await page.mouse.move(600, y);
      assert.deepEqual(await shownIds(page), expected, String(y));
    }
  }, { initScript: { content: fakeHost }, viewport: { width: 1360, height: 900 } });
});

test('real mouse drags move the window by absolute positions; clicks, buttons and zoom do not', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await openInViewMode(page);
    await pressPhoto(page, 600, 400);
    await page.mouse.move(604, 400);
    assert.deepEqual(await positions(page), [], '4 px is a click');
    await page.mouse.up();

    await pressPhoto(page, 600, 400);
    await page.mouse.move(603, 403);
    await page.mouse.move(650, 420);
    await page.mouse.move(640, 410);
    await page.mouse.up();
    await page.mouse.move(700, 500);
    assert.deepEqual(await positions(page), [[303, 203], [350, 220], [340, 210]]);

    // released outside the viewport: the drag ends there
    await pressPhoto(page, 600, 400);
    await page.mouse.move(610, 400);
    await page.mouse.move(600, 1200);
    await page.mouse.up();
    const sent = (await positions(page)).length;
    await page.mouse.move(620, 450);
    await page.mouse.move(630, 460);
    assert.equal((await positions(page)).length, sent, 'no move after the release');

    // a press on a button of the top bar or the pill bar never arms
    const asked = (await calls(page, 'outerPosition')).length;
    for (const [id, hoverY] of [['btnVOverlay', 20], ['btnPPrev', 880]]) {
      await page.mouse.move(600, hoverY);
      const box = await page.locator(`#${id}`).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 60);
      await page.mouse.up();
    }
    assert.equal((await calls(page, 'outerPosition')).length, asked, 'no drag armed');
    assert.equal((await positions(page)).length, sent);

    // zoomed, a press pans the photo instead
    await page.mouse.move(600, 880);
    await page.click('#btnPZoomIn');
    await page.click('#btnPZoomIn');
    await page.waitForFunction(() => document.getElementById('mainImg').style.transform.includes('scale'));
    const before = await page.evaluate(() => document.getElementById('mainImg').style.transform);
    await page.mouse.move(600, 400);
    await page.mouse.down();
    await page.mouse.move(640, 430);
    await page.mouse.up();
    assert.equal((await calls(page, 'outerPosition')).length, asked);
    assert.notEqual(await page.evaluate(() => document.getElementById('mainImg').style.transform), before);
  }, { initScript: { content: fakeHost }, viewport: { width: 1360, height: 900 } });
});

for (const width of [1360, 1701]) {
  test(`at ${width} px the top bar's last control ends left of the window buttons`, { timeout: TIMEOUT }, async () => {
    await withBrowserBuild(async (page) => {
      await openInViewMode(page);
      await page.mouse.move(600, 10);
      const [lastRight, buttonsLeft] = await page.evaluate(() => {
        const visible = [...document.getElementById('viewTopBar').children].filter((el) => el.offsetWidth > 0);
        return [visible[visible.length - 1].getBoundingClientRect().right,
          document.getElementById('viewWinBtns').getBoundingClientRect().left];
      });
      assert.ok(lastRight < buttonsLeft, `${lastRight} < ${buttonsLeft}`);
    }, { initScript: { content: fakeHost }, viewport: { width, height: 900 } });
  });
}

test('the browser build never displays a view-mode control', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await page.mouse.move(600, 10);
    await page.mouse.move(600, 890);
    const displayed = await page.evaluate(() => ['viewTopEdge', 'viewCorner', 'viewTopBar', 'viewWinBtns', 'viewPillBar',
      'btnToView', 'btnEmptyViewFolder', 'btnCornerSelect', 'btnWinClose', 'btnPPin']
      .filter((id) => document.getElementById(id).getClientRects().length > 0));
    assert.deepEqual(displayed, []);
    assert.deepEqual(await page.evaluate(() => document.body.className), '');
  });
});
