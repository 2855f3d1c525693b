'use strict';
// Window modes: the mode switch, the view-mode chrome, the pill bar's zoom step
// and the hand-made window drag, over a recording fake host window.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const plain = (value) => JSON.parse(JSON.stringify(value));

/** A host whose current window records every call; answers may be replaced per member. */
function windowHost(members = {}, extra = {}) {
  const calls = [];
  const recorded = (name, answer) => (...args) => {
    calls.push([name, ...plain(args)]);
    return answer(...args);
  };
  const defaults = {
    setDecorations: async () => {},
    outerPosition: async () => ({ x: 0, y: 0 }),
    scaleFactor: async () => 1,
    setPosition: async () => {},
    minimize: async () => {},
    toggleMaximize: async () => {},
  };
  const win = {};
  for (const [name, answer] of Object.entries({ ...defaults, ...members })) {
    if (answer) win[name] = recorded(name, answer);
  }
  const host = {
    core: { invoke: async (cmd) => (cmd === 'get_launch_file' ? null : 0) },
    window: { getCurrentWindow: () => win },
    ...extra,
  };
  return { host, calls };
}

/** A desktop page after its start-up continuation (no launch photo: select mode). */
async function openDesktop(members, extra) {
  const { host, calls } = windowHost(members, extra);
  const page = openViewerPage({}, { __HOST__: host });
  await drain(page);
  return { page, calls, body: () => page.fakes.document.body.className.split(' ').sort() };
}

const modeLog = (page) => plain(page.module('core/log').opLog).filter((e) => e.includes('モード切替')).map((e) => e.replace(/^\[[^\]]*\] /, ''));

test('setAppMode: the first call is silent, later ones log a change only; classes, brand and buttons follow', async () => {
  const { page, calls, body } = await openDesktop();
  assert.equal(page.module('layout/modes').appModeInitialized, true);
  assert.deepEqual(body(), ['desktop', 'select-mode']);
  assert.deepEqual(modeLog(page), [], 'the start in select mode is not a change');
  assert.deepEqual(calls.filter(([name]) => name === 'setDecorations'), [['setDecorations', true], ['setDecorations', true]]);

  const states = [
    // mode asked, body classes, brand, btnToView hidden, btnEmptyViewFolder hidden, log
    ['view', ['desktop', 'view-mode'], 'Kivrana Viewer', true, false, ['モード切替：ビューモード']],
    ['view', ['desktop', 'view-mode'], 'Kivrana Viewer', true, false, ['モード切替：ビューモード']],
    ['select', ['desktop', 'select-mode'], 'Kivrana', false, true, ['モード切替：ビューモード', 'モード切替：セレクトモード']],
    ['other', ['desktop', 'select-mode'], 'Kivrana', false, true, ['モード切替：ビューモード', 'モード切替：セレクトモード']],
  ];
  for (const [mode, classes, brand, toViewHidden, emptyHidden, log] of states) {
    calls.length = 0;
    page.module('layout/modes').setAppMode(mode);
    assert.deepEqual(body(), classes, mode);
    assert.equal(page.el('brandName').textContent, brand);
    assert.deepEqual([page.el('btnToView').hidden, page.el('btnEmptyViewFolder').hidden], [toViewHidden, emptyHidden], mode);
    assert.deepEqual(modeLog(page), log, mode);
    assert.deepEqual(calls, [['setDecorations', classes.includes('select-mode')]], mode);
  }
});

test('the browser build stays in select mode and never shows a view-mode control', () => {
  const page = openViewerPage();
  assert.equal(page.module('layout/modes').appModeInitialized, false, 'the browser build never switches at start');
  page.module('layout/modes').setAppMode('view');
  assert.equal(page.module('layout/app-mode').appMode, 'select');
  assert.deepEqual(page.fakes.document.body.className.split(' ').sort(), ['select-mode']);
  assert.deepEqual([page.el('btnToView').hidden, page.el('btnEmptyViewFolder').hidden], [true, true]);
  page.module('layout/window-drag').armWinDrag({ button: 0, screenX: 1, screenY: 1, target: null });
  assert.equal(page.module('layout/window-drag').winDrag, null);
});

test('a failing or missing window leaves the frame alone without an error', async () => {
  const cases = [
    { setDecorations: () => { throw new Error('gone'); } },
    { setDecorations: async () => { throw new Error('refused'); } },
    { setDecorations: null },
  ];
  for (const members of cases) {
    const { page } = await openDesktop(members);
    page.module('layout/modes').setAppMode('view');
    await drain(page);
    assert.equal(page.module('layout/app-mode').appMode, 'view');
  }
  const page = openViewerPage({}, { __HOST__: { window: { getCurrentWindow: () => { throw new Error('no window'); } } } });
  assert.equal(page.module('layout/host-window').desktopWindow(), null);
  const modes = page.module('layout/modes');
  modes.setAppMode('view');
  modes.applyDecorations();
});

test('the pill bar zoom: to 125 % and back to fit, to 80 % and back, never past 8 times fit', () => {
  const page = openViewerPage();
  const step = (s, dir) => page.run(`pillZoomTarget(${s}, ${dir})`);
  const cases = [
    [1, 1, 1.25], [1.25, -1, 1], [1, -1, 0.8], [0.8, 1, 1],
    [1.02, -1, 1], // crosses fit from above
    [0.9, 1, 1], // 1.125 from below crosses fit
    [0.79, 1, 1], // 0.9875 lands within 0.02 of fit
    [0.7, 1, 0.875],
    [0.25, -1, 0.2], [0.2, -1, 0.2], [7, 1, 8], [8, 1, 8],
  ];
  for (const [s, dir, expected] of cases) assert.ok(Math.abs(step(s, dir) - expected) < 1e-9, `${s} ${dir} -> ${step(s, dir)}`);
  let s = 1;
  for (let i = 0; i < 20; i += 1) s = step(s, 1);
  assert.equal(s, 8);
});

test('the view counter counts in all loaded photos under a filter, and shows – / – without a photo', async () => {
  const page = openViewerPage();
  assert.equal(page.el('viewCounter').textContent, '– / –');
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']));
  const view = page.module('library/view-list');
  const marks = page.module('marks/sets');
  view.goTo(view.viewList.findIndex((it) => it.key === 'c'));
  marks.toggleFav();
  marks.setViewMode('fav');
  await drain(page);
  assert.deepEqual(plain(view.viewList.map((it) => it.key)), ['c']);
  assert.equal(page.el('viewCounter').textContent, '3 / 4');
  assert.ok(page.el('btnVFav').classList.contains('active'));
});

test('the pin keeps the pill bar shown, is saved and says so', async () => {
  const { page } = await openDesktop();
  page.module('layout/modes').setAppMode('view');
  page.el('btnPPin').listeners.click[0]();
  assert.deepEqual([page.setting('pillLocked'), page.el('btnPPin').classList.contains('active')], [true, true]);
  assert.ok(page.el('viewPillBar').classList.contains('show'));
  assert.equal(JSON.parse(page.fakes.localStorage.getItem('kv_settings_v1')).pillLocked, true);
  assert.equal(page.el('toast').textContent, 'コントロールバーをロックしました（常時表示）');
  page.el('btnPPin').listeners.click[0]();
  assert.equal(page.el('viewPillBar').classList.contains('show'), false);
  assert.equal(page.el('toast').textContent, 'コントロールバーのロックを解除しました');
});

/** A press on the photo: primary button, screen position, a target outside any button. */
const press = (x, y, extra = {}) => ({ button: 0, screenX: x, screenY: y, target: { closest: () => null }, ...extra });
const move = (x, y, buttons = 1) => ({ screenX: x, screenY: y, buttons });

async function dragPage(members, extra) {
  const desk = await openDesktop(members, extra);
  desk.page.module('layout/modes').setAppMode('view');
  const drag = desk.page.module('layout/window-drag');
  desk.arm = async (e) => {
    drag.armWinDrag(e);
    await drain(desk.page);
  };
  desk.move = (e) => drag.onWinDragMove(e);
  desk.end = () => drag.endWinDrag();
  desk.positions = () => desk.calls.filter(([name]) => name === 'setPosition').map(([, p]) => [p.x, p.y]);
  return desk;
}

test('a drag starts beyond 4 px and always sends press position plus the total movement', async () => {
  const drag = await dragPage({ outerPosition: async () => ({ x: 400, y: 200 }), scaleFactor: async () => 2 });
  await drag.arm(press(100, 100));
  assert.deepEqual(plain(drag.page.module('layout/window-drag').winDrag), { sx: 100, sy: 100, wx: 200, wy: 100, ready: true, active: false });
  drag.move(move(104, 100));
  assert.deepEqual(drag.positions(), [], 'exactly 4 px is still a click');
  drag.move(move(103, 103));
  drag.move(move(110, 120));
  drag.move(move(90, 95));
  assert.deepEqual(drag.positions(), [[203, 103], [210, 120], [190, 95]]);
  drag.end();
  drag.move(move(150, 150));
  assert.equal(drag.positions().length, 3);
});

test('the scale factor counts as 1 unless it is a positive number; the host type carries the position', async () => {
  for (const scale of [0, NaN, undefined, -2, '2']) {
    const members = { outerPosition: async () => ({ x: 300, y: 50 }), scaleFactor: async () => scale };
    const drag = await dragPage(members);
    await drag.arm(press(0, 0));
    drag.move(move(3, 3));
    assert.deepEqual(drag.positions(), [[303, 53]], String(scale));
  }
  const drag = await dragPage({ outerPosition: async () => ({ x: 10, y: 20 }), scaleFactor: null });
  await drag.arm(press(0, 0));
  drag.move(move(5, 0));
  assert.deepEqual(drag.positions(), [[15, 20]], 'no scale query');

  class LogicalPosition { constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; this.made = true; } }
  const typed = await dragPage({}, { dpi: { LogicalPosition } });
  await typed.arm(press(0, 0));
  typed.move(move(5, 0));
  assert.deepEqual(typed.calls.find(([name]) => name === 'setPosition')[1], { type: 'Logical', x: 5, y: 0, made: true });
});

test('an answer after a release or a second press is dropped; a failed query cancels', async () => {
  const pending = [];
  const drag = await dragPage({ outerPosition: () => new Promise((resolve) => pending.push(resolve)) });
  await drag.arm(press(0, 0));
  drag.end();
  pending.shift()({ x: 500, y: 500 });
  await drain(drag.page);
  assert.equal(drag.page.module('layout/window-drag').winDrag, null);

  await drag.arm(press(0, 0));
  await drag.arm(press(50, 50));
  pending.shift()({ x: 500, y: 500 });
  await drain(drag.page);
  assert.deepEqual(plain(drag.page.module('layout/window-drag').winDrag), { sx: 50, sy: 50, wx: 0, wy: 0, ready: false, active: false });
  drag.move(move(90, 90));
  assert.deepEqual(drag.positions(), [], 'never from stale data');
  pending.shift()({ x: 7, y: 8 });
  await drain(drag.page);
  drag.move(move(60, 50));
  assert.deepEqual(drag.positions(), [[17, 8]]);

  for (const outerPosition of [async () => { throw new Error('no'); }, () => { throw new Error('no'); }, async () => null]) {
    const failing = await dragPage({ outerPosition });
    await failing.arm(press(0, 0));
    assert.equal(failing.page.module('layout/window-drag').winDrag, null);
  }
});

test('only a primary press outside a button arms, in view mode, on a window that can be placed', async () => {
  const button = { closest: (sel) => (sel === 'button' ? {} : null) };
  const cases = [
    [press(0, 0, { button: 2 }), false],
    [press(0, 0, { target: button }), false],
    [{ screenX: 0, screenY: 0, target: null }, true], // a press that reports no button counts
  ];
  for (const [e, arms] of cases) {
    const drag = await dragPage();
    await drag.arm(e);
    assert.equal(drag.page.module('layout/window-drag').winDrag !== null, arms, JSON.stringify(e.button));
  }
  const select = await dragPage();
  select.page.module('layout/modes').setAppMode('select');
  await select.arm(press(0, 0));
  assert.equal(select.page.module('layout/window-drag').winDrag, null, 'select mode is moved by the frame');
  const fixed = await dragPage({ setPosition: null });
  await fixed.arm(press(0, 0));
  assert.equal(fixed.page.module('layout/window-drag').winDrag, null);
});

test('a move without the button, a lost capture or a cancel ends the drag', async () => {
  const captured = [];
  const holder = {
    setPointerCapture: (id) => captured.push(id),
    listeners: {},
    addEventListener(type, fn) { this.listeners[type] = fn; },
  };
  const drag = await dragPage();
  await drag.arm(press(0, 0, { pointerId: 7, currentTarget: holder }));
  assert.deepEqual(captured, [7]);
  drag.move(move(10, 10, 0));
  assert.equal(drag.page.module('layout/window-drag').winDrag, null, 'released outside the window');
  assert.deepEqual(drag.positions(), []);

  await drag.arm(press(0, 0, { pointerId: 8, currentTarget: holder }));
  holder.listeners.lostpointercapture();
  assert.equal(drag.page.module('layout/window-drag').winDrag, null);

  await drag.arm(press(0, 0));
  for (const fn of drag.page.fakes.document.listeners.pointercancel) fn({});
  assert.equal(drag.page.module('layout/window-drag').winDrag, null);
});

test('hover zones: the top controls under 56 px, the pill bar within 150 px of the bottom; leaving keeps them', async () => {
  const { page } = await openDesktop();
  page.fakes.window.innerHeight = 800;
  const hover = (y) => { for (const fn of page.fakes.document.listeners.mousemove) fn({ clientY: y }); };
  const shown = () => ['viewTopBar', 'viewCorner', 'viewWinBtns', 'viewPillBar'].filter((id) => page.el(id).classList.contains('show'));
  hover(10);
  assert.deepEqual(shown(), [], 'select mode has no hover zones');
  page.module('layout/modes').setAppMode('view');
  const cases = [[55, ['viewTopBar', 'viewCorner', 'viewWinBtns']], [56, []], [651, ['viewPillBar']], [650, []]];
  for (const [y, expected] of cases) {
    hover(y);
    assert.deepEqual(shown(), expected, String(y));
  }
  page.el('viewTopEdge').listeners.pointerenter[0]({});
  assert.deepEqual(shown(), ['viewTopBar', 'viewCorner', 'viewWinBtns']);
  assert.deepEqual(plain(page.module('layout/view-hover').viewHover), { top: true, pill: false });
});

test('the window buttons minimise and maximise; a missing window does nothing', async () => {
  const { page, calls } = await openDesktop();
  calls.length = 0;
  page.el('btnWinMin').listeners.click[0]();
  page.el('btnWinMax').listeners.click[0]();
  assert.deepEqual(calls, [['minimize'], ['toggleMaximize']]);
  const bare = openViewerPage({}, { __HOST__: { core: { invoke: async () => null } } });
  bare.el('btnWinMin').listeners.click[0]();
});
