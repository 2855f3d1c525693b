'use strict';
// Zoom, pan and display rotation: the maths, the fit/zoom toggle and its
// target, the wheel's limits and snapping, drag, double-click and swipe, the
// focus zoom and the rotation per photo.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const ROTATIONS = [0, 90, 180, 270];
const near = (a, b, msg, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

/**
 * The viewer with three photos on a stage of w x h and the image laid out at
 * imgW x imgH in its centre; photos are fullW x fullH pixels.
 */
async function zoomPage({ w = 1000, h = 700, imgW = 1000, imgH = 667, fullW = 6000, fullH = 4000 } = {}) {
  const page = openViewerPage({ stage: { w, h } });
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg']));
  await drain(page);
  const img = page.el('mainImg');
  Object.assign(img, { offsetWidth: imgW, offsetHeight: imgH, offsetLeft: (w - imgW) / 2, offsetTop: (h - imgH) / 2,
    naturalWidth: imgW, naturalHeight: imgH });
  page.el('stage').getBoundingClientRect = () => ({ left: 0, top: 0 });
  const view = page.module('library/view-list');
  const zoom = page.module('viewer/zoom');
  for (const it of view.viewList) Object.assign(it, { fullW, fullH });
  zoom.setFit();
  const { setRotation, rotDeg } = page.module('library/rotations');
  /** Turns the current photo to deg, as the rotation's owner records it. */
  const turn = (deg) => setRotation(view.current(), deg);
  return { ...page, view, zoom, turn, rotDeg, math: page.module('viewer/zoom-math') };
}

/** Where image fraction (fx, fy) lands on the stage under the image's CSS transform. */
function projected(page, fx, fy) {
  const img = page.el('mainImg');
  const m = /^translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)(?: rotate\((\d+)deg\))?$/
    .exec(img.style.transform);
  assert.ok(m, `transform ${img.style.transform}`);
  const [x, y, s] = m.slice(1, 4).map(Number);
  const deg = m[4] ? Number(m[4]) : 0;
  const u = fx * img.offsetWidth;
  const v = fy * img.offsetHeight;
  const a = (deg * Math.PI) / 180;
  return {
    x: img.offsetLeft + x + s * (u * Math.cos(a) - v * Math.sin(a)),
    y: img.offsetTop + y + s * (u * Math.sin(a) + v * Math.cos(a)),
  };
}

const wheel = (page, x, y, deltaY, deltaMode = 0) => {
  const event = { clientX: x, clientY: y, deltaY, deltaMode, prevented: false, preventDefault() { this.prevented = true; } };
  for (const fn of page.el('stage').listeners.wheel) fn(event);
  return event;
};
const fire = (page, type, event) => { for (const fn of page.el('stage').listeners[type]) fn(event); };

test('point and image fraction convert both ways under every rotation', async () => {
  const { panForPoint, fractionsAt } = (await zoomPage()).math;
  for (const rot of ROTATIONS) {
    for (const [fx, fy, s] of [[0.5, 0.5, 1], [0.1, 0.8, 2.5], [0, 1, 0.3], [0.97, 0.03, 6]]) {
      const pan = panForPoint(rot, s, fx, fy, 420, 310, 900, 600);
      const back = fractionsAt(rot, s, 420 - pan.x, 310 - pan.y, 900, 600);
      near(back.fx, fx, `fx at ${rot}° zoom ${s}`);
      near(back.fy, fy, `fy at ${rot}° zoom ${s}`);
    }
  }
});

test('the transform puts the chosen image point under the chosen stage point, turned or not', async () => {
  for (const rot of ROTATIONS) {
    const page = await zoomPage();
    page.turn(rot);
    page.zoom.setZoomRel(4, 0.3, 0.6, 400, 300);
    const p = projected(page, 0.3, 0.6);
    near(p.x, 400, `x at ${rot}°`, 1e-6);
    near(p.y, 300, `y at ${rot}°`, 1e-6);
    const f = page.zoom.cursorFractions(400, 300);
    near(f.fx, 0.3, `cursorFractions fx at ${rot}°`);
    near(f.fy, 0.6, `cursorFractions fy at ${rot}°`);
    // the apparent top-left corner sits at the pan
    const corner = { 0: [0, 0], 90: [0, 1], 180: [1, 1], 270: [1, 0] }[rot];
    const c = projected(page, ...corner);
    near(c.x, page.zoom.panX, `corner x at ${rot}°`, 1e-6);
    near(c.y, page.zoom.panY, `corner y at ${rot}°`, 1e-6);
  }
});

test('pan clamping covers the stage when larger and centres when smaller', async () => {
  const { clampAxis } = (await zoomPage()).math;
  const cases = [
    // [pan, image size, stage size, expected]
    [-50, 2000, 1000, -50],
    [30, 2000, 1000, 0],
    [-1500, 2000, 1000, -1000],
    [-300, 600, 1000, 200],
    [999, 1000, 1000, 0],
  ];
  for (const [pan, size, stage, want] of cases) assert.equal(clampAxis(pan, size, stage), want, `${pan}, ${size}, ${stage}`);
});

test('wheel zoom: steps, limits and snapping to fit', async () => {
  const page = await zoomPage();
  const { wheelZoom, wheelPixels } = page.math;
  const cases = [
    // [zoom, dy px, fit scale, expected]
    // from exactly fit either way
    [1, -100, 1 / 6, Math.exp(0.16)],
    [1, 100, 1 / 6, Math.exp(-0.16)],
    // crossing fit snaps to it
    [1.1, 100, 1 / 6, 1],
    [1.0015, 1, 1 / 6, 1],
    [0.9, -100, 1 / 6, 1],
    // limits: 20 % of fit, 400 % of full size, never below 1.5 x fit as the upper one
    [0.21, 1000, 1 / 6, 0.2],
    [20, -1000, 1 / 6, 24],
    [1.2, -1000, 1, 4],
    [1.2, -1000, 4, 1.5],
  ];
  for (const [s, dy, f, want] of cases) near(wheelZoom(s, dy, f), want, `${s} by ${dy} at ${f}`, 1e-12);
  assert.deepEqual([wheelPixels(3, 0, 700), wheelPixels(3, 1, 700), wheelPixels(0.5, 2, 700)], [3, 48, 350]);
});

test('the wheel keeps the pixel under the pointer, snaps back to fit, goes below fit only on a further step', async () => {
  // the turned photo is laid out within its rotation limits (700 wide on a 700 high stage)
  for (const [rot, layout] of [[0, {}], [90, { imgW: 700, imgH: 467 }]]) {
    const page = await zoomPage(layout);
    if (rot) {
      page.turn(rot);
      page.zoom.setFit();
    }
    const before = page.zoom.cursorFractions(450, 300);
    const ev = wheel(page, 450, 300, -800);
    assert.equal(ev.prevented, true);
    near(page.zoom.zoomS, Math.exp(1.28), 'zoomed in');
    const after = page.zoom.cursorFractions(450, 300);
    near(after.fx, before.fx, `fx kept at ${rot}°`);
    near(after.fy, before.fy, `fy kept at ${rot}°`);
    assert.notEqual(page.get('resTimer'), null, 'resolution check requested');
    assert.equal(page.el('stage').classList.contains('zoomed'), true);
  }
  const page = await zoomPage();
  wheel(page, 500, 350, -100);
  wheel(page, 500, 350, 200);
  assert.equal(page.zoom.zoomS, 1, 'snapped to fit');
  assert.equal(page.el('mainImg').style.transform, '');
  wheel(page, 500, 350, 100);
  near(page.zoom.zoomS, Math.exp(-0.16), 'below fit');
  assert.match(page.el('btnFit').innerHTML, /^縮小 \d+% <kbd>F<\/kbd>$/);
  for (let i = 0; i < 30; i += 1) wheel(page, 500, 350, 100);
  assert.equal(page.zoom.zoomS, 0.2);
  assert.deepEqual([page.zoom.panX, page.zoom.panY], [400, (700 - 667 * 0.2) / 2], 'centred when smaller');

  // no displayable photo or no layout: the page keeps the wheel
  page.el('mainImg').offsetWidth = 0;
  assert.equal(wheel(page, 1, 1, -100).prevented, false);
});

test('F toggles fit and the last zoom; the focus zoom leaves that target alone; the button names it', async () => {
  const page = await zoomPage(); // fit scale 1/6
  const btn = page.el('btnFit');
  assert.equal(btn.innerHTML, '全体表示 <kbd>F</kbd>');
  assert.equal(btn.title, '拡大する (F／ダブルクリック)：等倍 100%まで拡大します');
  page.zoom.toggleFit();
  near(page.zoom.zoomS, 6, 'first F goes to 100 %');
  assert.equal(btn.innerHTML, '等倍 100% <kbd>F</kbd>');
  assert.equal(btn.title, '全体表示に戻す (F／ダブルクリック)');
  assert.equal(btn.classList.contains('active'), true);

  page.zoom.setZoomRel(15, 0.5, 0.5, 500, 350); // 250 %, as a wheel zoom leaves it
  assert.equal(btn.innerHTML, '拡大 250% <kbd>F</kbd>');
  page.zoom.toggleFit();
  assert.equal(page.zoom.zoomS, 1);
  assert.equal(btn.title, '拡大する (F／ダブルクリック)：250%まで拡大します');
  assert.equal(btn.classList.contains('active'), false);

  page.view.current().af = { display: [{ x: 0.2, y: 0.3, w: 0.05, h: 0.05, focus: true }] };
  page.zoom.zoomToFocus();
  near(page.zoom.zoomS, 6, 'focus zoom at 100 %');
  page.zoom.toggleFit();
  page.zoom.toggleFit();
  near(page.zoom.zoomS, 15, 'F still goes to 250 %');

  // a photo smaller than the stage stays at fit
  const small = await zoomPage({ imgW: 640, imgH: 427, fullW: 640, fullH: 427 });
  small.zoom.toggleFit();
  small.view.current().af = { display: [{ x: 0.5, y: 0.5, w: 0.1, h: 0.1, focus: true }] };
  small.zoom.zoomToFocus();
  assert.equal(small.zoom.zoomS, 1);
  assert.equal(small.el('mainImg').style.transform, '');
});

test('the focus zoom says what is missing, switches the markers on and centres the focus point', async () => {
  const cases = [
    // [setup, toast]
    [(page) => { page.el('filterSel').value = 'raw'; page.view.applyFilter(); }, 'ピント位置ズームは写真を表示中のとき使えます'],
    [(page) => { page.view.current().af = undefined; }, 'EXIFを読み込み中です。少し待ってからもう一度押してください'],
    [(page) => Object.assign(page.view.current(), { af: null, afInfo: { tag: 'x', hasCoords: false } }),
      'AF情報はありますが未対応形式のため、ピント位置へズームできません'],
    [(page) => Object.assign(page.view.current(), { af: null, afInfo: null }), 'この写真にはピント位置情報がありません'],
    [(page) => {
      page.view.current().af = { display: [{ x: 0.5, y: 0.5, w: 0.1, h: 0.1, focus: true }] };
      page.el('mainImg').offsetWidth = 0;
    }, '画像の読み込み中です。少し待ってからもう一度押してください'],
  ];
  for (const [setup, message] of cases) {
    const page = await zoomPage();
    setup(page);
    page.zoom.zoomToFocus();
    assert.equal(page.el('toast').textContent, message);
    assert.equal(page.el('toast').className, 'toast show err');
    assert.equal(page.zoom.zoomS, 1, message);
  }

  const page = await zoomPage();
  page.module('core/settings-store').takeSetting('afOn', false);
  page.view.current().af = { display: [
    { x: 0.2, y: 0.4, w: 0.02, h: 0.02, focus: true }, { x: 0.4, y: 0.6, w: 0.02, h: 0.02, focus: true },
    { x: 0.9, y: 0.9, w: 0.02, h: 0.02, focus: false }] };
  page.zoom.zoomToFocus();
  assert.equal(page.setting('afOn'), true);
  assert.equal(page.el('btnAf').classList.contains('active'), true);
  const f = page.zoom.cursorFractions(500, 350);
  near(f.fx, 0.3, 'focus centre x at the stage centre');
  near(f.fy, 0.5, 'focus centre y at the stage centre');
  assert.equal(page.el('toast').textContent, 'ピント位置へ等倍ズームしました（Fキーで全体表示に戻ります）');
});

test('double-click: fit and back, about the focus centre or the clicked pixel; buttons are left alone', async () => {
  const dbl = (page, x, y, target = page.el('mainImg')) => fire(page, 'dblclick', { clientX: x, clientY: y, target });
  const page = await zoomPage();
  page.turn(90);
  page.zoom.applyRotFitConstraints();
  page.zoom.setFit();
  const f = page.zoom.cursorFractions(450, 380);
  dbl(page, 450, 380);
  near(page.zoom.zoomS, 6, 'to 100 %');
  const centre = page.zoom.cursorFractions(500, 350);
  near(centre.fx, f.fx, 'the clicked pixel goes to the stage centre (x)');
  near(centre.fy, f.fy, 'the clicked pixel goes to the stage centre (y)');
  dbl(page, 10, 10);
  assert.equal(page.zoom.zoomS, 1);

  page.view.current().af = { display: [{ x: 0.1, y: 0.2, w: 0.02, h: 0.02, focus: true }] };
  page.module('core/settings-store').takeSetting('afOn', false);
  dbl(page, 900, 600);
  const af = page.zoom.cursorFractions(500, 350);
  assert.deepEqual([Math.round(af.fx * 1e6) / 1e6, Math.round(af.fy * 1e6) / 1e6], [0.1, 0.2]);

  page.zoom.setFit();
  const button = { closest: (sel) => (sel === 'button' ? {} : null) };
  dbl(page, 500, 350, button);
  assert.equal(page.zoom.zoomS, 1, 'a double-click on a button does not zoom');
});

test('drag pans only while zoomed in, clamped to the stage', async () => {
  const page = await zoomPage();
  const ptr = (type, x, y, extra = {}) => fire(page, type, { clientX: x, clientY: y, button: 0, pointerId: 1, target: page.el('mainImg'), ...extra });
  ptr('pointerdown', 100, 100);
  assert.equal(page.get('panDrag'), null, 'no drag at fit');
  page.zoom.setZoomRel(3, 0.5, 0.5, 500, 350);
  const start = [page.zoom.panX, page.zoom.panY];
  ptr('pointerdown', 100, 100);
  assert.equal(page.el('stage').classList.contains('panning'), true);
  ptr('pointermove', 140, 80);
  assert.deepEqual([page.zoom.panX, page.zoom.panY], [start[0] + 40, start[1] - 20]);
  ptr('pointermove', 100000, -100000);
  assert.deepEqual([page.zoom.panX, page.zoom.panY], [0, 700 - 667 * 3]);
  ptr('pointerup', 0, 0);
  assert.equal(page.get('panDrag'), null);
  assert.equal(page.el('stage').classList.contains('panning'), false);
  ptr('pointerdown', 100, 100, { button: 2 });
  assert.equal(page.get('panDrag'), null, 'secondary button');
});

test('swipes: more than 48 px changes the photo, never while zoomed in', async () => {
  const cases = [
    // [zoom, dx, expected index from 1]
    [1, -48, 1],
    [1, 48, 1],
    [1, -49, 2],
    [1, 49, 0],
    [3, -200, 1],
    [0.5, -200, 2],
  ];
  for (const [s, dx, want] of cases) {
    const page = await zoomPage();
    page.view.go(1);
    page.zoom.setZoomRel(s, 0.5, 0.5, 500, 350);
    fire(page, 'touchstart', { touches: [{ clientX: 300 }] });
    fire(page, 'touchend', { changedTouches: [{ clientX: 300 + dx }] });
    assert.equal(page.view.curIdx, want, `zoom ${s}, dx ${dx}`);
    assert.equal(page.get('tx'), null);
  }
});

test('rotation: per photo, four turns remove the entry, kept while paging, gone with a new folder', async () => {
  const page = await zoomPage();
  const key = () => page.view.current().key;
  page.zoom.rotateCurrent(1);
  assert.equal(page.get('rotMap').get(key()), 90);
  assert.equal(page.el('toast').textContent, '↻ 表示を右へ90°回転しました（ファイルは変更されません）');
  assert.deepEqual([page.el('mainImg').style.maxWidth, page.el('mainImg').style.maxHeight], ['700px', '1000px']);
  page.zoom.rotateCurrent(-1);
  assert.equal(page.el('toast').textContent, '↺ 表示を左へ90°回転しました（ファイルは変更されません）');
  assert.equal(page.get('rotMap').has(key()), false);
  assert.deepEqual([page.el('mainImg').style.maxWidth, page.el('mainImg').style.maxHeight], ['', '']);
  for (let i = 0; i < 4; i += 1) page.zoom.rotateCurrent(-1);
  assert.equal(page.get('rotMap').size, 0, 'four turns back at 0°');

  page.zoom.setZoomRel(3, 0.5, 0.5, 500, 350);
  page.zoom.rotateCurrent(1);
  assert.equal(page.zoom.zoomS, 1, 'a turned photo is shown fitted');
  page.view.go(1);
  page.view.go(-1);
  assert.equal(page.rotDeg(), 90, 'kept while paging');
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg']));
  assert.equal(page.rotDeg(), 0, 'a new folder starts unturned');
  assert.equal(page.el('mainImg').style.maxWidth, '');

  page.el('filterSel').value = 'raw';
  page.view.applyFilter();
  page.zoom.rotateCurrent(1);
  assert.equal(page.el('toast').textContent, '回転は写真を表示中のとき使えます');
  assert.equal(page.el('toast').className, 'toast show err');
});

test('a window resize re-clamps a zoomed view and refits a turned one', async () => {
  const page = await zoomPage();
  page.zoom.setZoomRel(3, 0, 0, 0, 0);
  page.el('stage').clientWidth = 3500;
  for (const fn of page.fakes.window.listeners.resize) fn({});
  assert.equal(page.zoom.panX, (3500 - 3000) / 2, 'the wider stage centres the image');
  assert.notEqual(page.get('resTimer'), null);
  page.zoom.rotateCurrent(1);
  page.el('stage').clientHeight = 900;
  for (const fn of page.fakes.window.listeners.resize) fn({});
  assert.equal(page.el('mainImg').style.maxWidth, '900px');
});

test('the focus centre: focused points, all points when none is focused, the bounding frame of many', async () => {
  const { afFocusCenter } = (await zoomPage()).module('viewer/focus-frames');
  const pt = (x, y, focus = false, w = 0.1, h = 0.1) => ({ x, y, w, h, focus });
  const grid = Array.from({ length: 21 }, (_, i) => pt(0.02 + (i % 7) * 0.1, 0.1 + Math.floor(i / 7) * 0.2, i === 3));
  const cases = [
    // [af, expected centre or null]
    [undefined, null],
    [null, null],
    [{ display: [] }, null],
    [{ display: [pt(0.2, 0.2, true), pt(0.4, 0.6, true), pt(0.9, 0.9)] }, { cx: 0.3, cy: 0.4, aggregated: false }],
    [{ display: [pt(0.2, 0.2), pt(0.4, 0.6)] }, { cx: 0.3, cy: 0.4, aggregated: false }],
    // 21 points: one frame over x -0.03 (kept at 0) to 0.67 and y 0.05 to 0.55
    [{ display: grid }, { cx: 0.335, cy: 0.3, aggregated: true }],
  ];
  for (const [af, want] of cases) {
    const got = afFocusCenter({ key: 'k', af });
    if (want === null) {
      assert.equal(got, null, JSON.stringify(af));
      continue;
    }
    near(got.cx, want.cx, 'cx');
    near(got.cy, want.cy, 'cy');
    assert.equal(got.aggregated, want.aggregated);
  }
});
