'use strict';
// The focus-check loupe in the page: when it decodes (timers on the fake
// clock), what it asks the decoder or the host for, how it draws (a recording
// canvas context), its input at every display rotation, the favourites view
// and the saved zoom.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');
const { FakeElement, makeStorage } = require('./fakes');
const { pageMarkup } = require('./harness');

const CANVAS_W = 600;
const CANVAS_H = 400;
const ROTATIONS = [0, 90, 180, 270];
const PRESETS = [...pageMarkup().matchAll(/data-z="([\d.]+)"/g)]
  .map((m) => Number(m[1]));

/** A 2-D context that records its drawing with the transform in force. */
function recordingContext() {
  const ops = [];
  let m = [1, 0, 0, 1, 0, 0];
  const stack = [];
  const times = (a, b) => [a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]];
  return {
    ops,
    save() { stack.push(m); },
    restore() { m = stack.pop(); },
    translate(x, y) { m = times(m, [1, 0, 0, 1, x, y]); },
    rotate(a) { m = times(m, [Math.cos(a), Math.sin(a), -Math.sin(a), Math.cos(a), 0, 0]); },
    fillRect(x, y, w, h) { ops.push({ op: 'fillRect', x, y, w, h }); },
    drawImage(img, x, y, w, h) { ops.push({ op: 'drawImage', img, x, y, w, h, m, smoothing: this.imageSmoothingEnabled }); },
    strokeRect(x, y, w, h) { ops.push({ op: 'strokeRect', x, y, w, h, m, alpha: this.globalAlpha, colour: this.strokeStyle }); },
    beginPath() {},
    moveTo(x, y) { ops.push({ op: 'moveTo', x, y, m }); },
    lineTo() {},
    stroke() { ops.push({ op: 'stroke', colour: this.strokeStyle }); },
  };
}

/**
 * createImageBitmap stand-in for the loupe: records region and whole decodes
 * (the stage's sized decodes pass a resize width without a rectangle);
 * with hold on, each call waits for release(i).
 */
function loupeDecoder({ hold = false } = {}) {
  const calls = [];
  const decoder = {
    calls,
    loupeCalls: () => calls.filter((c) => c.rect || !c.opts.resizeWidth),
    release(i, ok = true) { const c = decoder.loupeCalls()[i]; if (ok) c.resolve(); else c.reject(new Error('undecodable')); },
    createImageBitmap(blob, ...args) {
      const rect = typeof args[0] === 'number' ? args.slice(0, 4) : null;
      const opts = (rect ? args[4] : args[0]) || {};
      return new Promise((resolve, reject) => {
        const w = opts.resizeWidth || (rect ? rect[2] : 6000);
        const h = opts.resizeHeight || Math.round((w * 2) / 3);
        const call = { name: blob.name, rect, opts, resolve: () => resolve({ width: w, height: h, close() {} }), reject };
        calls.push(call);
        if (!hold || !(rect || !opts.resizeWidth)) call.resolve();
      });
    },
  };
  return decoder;
}

/** Image elements that load (or fail) on the next turn, at a given natural size. */
function loadingImages(page, { fails = false, w = 6000, h = 4000 } = {}) {
  const make = page.fakes.document.createElement;
  page.fakes.document.createElement = (tag) => {
    const el = make(tag);
    if (el.tagName !== 'IMG') return el;
    let src = '';
    Object.defineProperty(el, 'src', {
      get: () => src,
      set: (url) => {
        src = url;
        setImmediate(() => (fails ? el.onerror && el.onerror() : el.onload && el.onload()));
      },
    });
    Object.assign(el, { naturalWidth: w, naturalHeight: h });
    return el;
  };
}

/**
 * A page with `names` open, photos of 6000 x 4000 whose metadata has been read,
 * and a laid-out loupe frame of 600 x 400 with a recording context.
 */
async function loupePage({ names = ['a.jpg', 'b.jpg', 'c.jpg'], host, hold, storage, on = true, boxW = CANVAS_W } = {}) {
  const decoder = loupeDecoder({ hold });
  const extra = { createImageBitmap: decoder.createImageBitmap };
  if (host) extra.__HOST__ = host;
  if (storage) extra.localStorage = storage;
  const page = openViewerPage({ decoder: false }, extra);
  const ctx = recordingContext();
  const canvas = page.el('loupeCanvas');
  Object.assign(canvas, { getContext: () => ctx, getBoundingClientRect: () => ({ left: 0, top: 0, width: CANVAS_W, height: CANVAS_H }) });
  Object.assign(page.el('loupeBox'), { clientWidth: boxW, clientHeight: CANVAS_H, setPointerCapture() {} });
  for (const z of PRESETS) {
    const btn = new FakeElement('', { tagName: 'BUTTON' });
    btn.dataset.z = String(z);
    page.el('loupePresets').append(btn);
  }
  await page.openPhotos(photoFiles(names));
  const loupe = page.module('viewer/loupe');
  for (const it of page.module('library/records').items) Object.assign(it, { fullW: 6000, fullH: 4000 });
  if (on) loupe.toggleLoupe();
  await drain(page);
  return { ...page, ctx, decoder, loupe, view: page.module('library/view-list') };
}

const pt = (x, y, focus = true) => ({ x, y, w: 0.02, h: 0.03, focus, selected: !focus });

/** Gives the current photo focus points (or none), as its metadata read does, and says so. */
function setAf(page, af) {
  page.view.current().af = af;
  page.module('core/changes').announce('stage');
}

/** Lets the decode timer fire and the crop land. */
async function settle(page) {
  await drain(page, 400);
}

const lastOp = (page, op) => page.ctx.ops.filter((o) => o.op === op).pop();

/** Where image point (ix, iy) of the crop is on the canvas in the last drawing. */
function canvasPointOf(page, ix, iy) {
  const d = lastOp(page, 'drawImage');
  const crop = page.loupe.loupeCrop;
  const u = d.x + ((ix - crop.sx) * d.w) / crop.sw;
  const v = d.y + ((iy - crop.sy) * d.h) / crop.sh;
  const [a, b, c, e, f, g] = d.m;
  return { x: a * u + c * v + f, y: b * u + e * v + g };
}

const near = (got, want, label) => {
  assert.ok(Math.abs(got.x - want.x) < 1e-6 && Math.abs(got.y - want.y) < 1e-6,
    `${label}: ${JSON.stringify(got)} against ${JSON.stringify(want)}`);
};

const status = (page) => (page.el('loupeStatus').hidden ? null : page.el('loupeStatus').textContent);

test('paging quickly decodes only where it stops, 220 ms after the last change', async () => {
  const page = await loupePage({ names: ['p0.jpg', 'p1.jpg', 'p2.jpg', 'p3.jpg', 'p4.jpg', 'p5.jpg'] });
  await drain(page, 100);
  for (let i = 0; i < 4; i += 1) {
    page.view.go(1);
    await drain(page, 150);
  }
  assert.equal(page.decoder.loupeCalls().length, 0, 'nothing decoded while paging');
  page.view.go(1);
  await drain(page, 210);
  assert.equal(page.decoder.loupeCalls().length, 0);
  await drain(page, 30);
  assert.deepEqual(page.decoder.loupeCalls().map((c) => c.name), ['p5.jpg']);
  assert.equal(page.loupe.loupeCrop.key, 'p5');
});

test('a pan redraws at once and decodes again only after 160 ms and then 220 ms', async () => {
  const page = await loupePage();
  await settle(page);
  assert.equal(page.decoder.loupeCalls().length, 1);
  const draws = page.ctx.ops.length;
  page.loupe.loupePanBy(-700, 0); // past the decoded rectangle
  assert.ok(page.ctx.ops.length > draws, 'drawn at once');
  const clock = page.fakes.clock;
  const decodesAfter = async (ms) => { clock.advance(ms); await drain(page); return page.decoder.loupeCalls().length; };
  assert.equal(await decodesAfter(159), 1);
  assert.equal(await decodesAfter(1 + 219), 1, 'the refresh asks for a decode of its own');
  assert.equal(await decodesAfter(1), 2);
  // A small pan inside the crop only redraws.
  await settle(page);
  page.loupe.loupePanBy(20, 10);
  await drain(page, 1000);
  assert.equal(page.decoder.loupeCalls().length, 2);
});

test('a crop of an older generation is dropped, even for the same photo', async () => {
  const page = await loupePage({ hold: true });
  await settle(page);
  assert.equal(page.decoder.loupeCalls().length, 1, 'a.jpg decoding');
  page.view.go(1);
  page.view.go(-1);
  await drain(page);
  page.decoder.release(0);
  await drain(page);
  assert.equal(page.loupe.loupeCrop, null, 'the stale result of a.jpg was not taken');
  await drain(page, 250);
  page.decoder.release(1);
  await drain(page);
  assert.equal(page.loupe.loupeCrop.key, 'a');
});

test('a frame without size decodes nothing until it is shown', async () => {
  const page = await loupePage({ boxW: 0 });
  await drain(page, 1000);
  assert.equal(page.decoder.loupeCalls().length, 0);
  page.el('loupeBox').clientWidth = CANVAS_W;
  page.module('core/changes').announce('stage'); // as the side layout says when it shows the section
  await settle(page);
  assert.equal(page.decoder.loupeCalls().length, 1);
});

test('status texts and labels follow the photo and its focus data', async () => {
  const page = await loupePage({ names: ['a.jpg', 'b.cr2'], on: false });
  page.loupe.toggleLoupe();
  await drain(page);
  assert.equal(page.el('loupeSection').hidden, false);
  assert.equal(page.el('btnLoupe').classList.contains('active'), true);
  setAf(page, undefined);
  assert.equal(status(page), 'EXIFを読み込み中…');
  setAf(page, { display: [pt(0.5, 0.5)] });
  assert.equal(status(page), 'ピント位置を読み込み中…');
  assert.equal(page.el('loupeLabel').style.visibility, 'hidden', 'no label over a status');
  await settle(page);
  assert.equal(status(page), null);
  assert.deepEqual([page.el('loupeLabel').textContent, page.el('loupeLabel').style.visibility], ['ピント位置・等倍', '']);
  setAf(page, null);
  assert.equal(page.el('loupeLabel').textContent, '中心（ピント情報なし）');
  page.view.go(1); // the RAW file without a preview
  await drain(page);
  assert.equal(status(page), '表示できる画像がありません');
  await page.openPhotos([]);
  assert.equal(status(page), '写真を開くと、ピント位置を等倍（100%）で表示します');
  page.loupe.toggleLoupe();
  assert.equal(page.el('loupeSection').hidden, true);
});

test('a failed decode and a failed fallback say so; an older crop of the photo stays instead', async () => {
  const page = await loupePage({ hold: true });
  loadingImages(page, { fails: true });
  await settle(page);
  page.decoder.release(0, false);
  await drain(page, 50);
  assert.equal(status(page), '元解像度を読み込めませんでした');

  const kept = await loupePage({ hold: true });
  loadingImages(kept, { fails: true });
  await settle(kept);
  kept.decoder.release(0);
  await drain(kept);
  const crop = kept.loupe.loupeCrop;
  kept.loupe.loupePanBy(-900, 0);
  await drain(kept, 400);
  kept.decoder.release(1, false);
  await drain(kept, 50);
  assert.equal(kept.loupe.loupeCrop, crop);
  assert.equal(status(kept), null);
});

test('without a full size the crop comes from the bitmap on the stage', async () => {
  const page = await loupePage();
  for (const it of page.module('library/records').items) {
    delete it.fullW;
    delete it.fullH;
  }
  Object.assign(page.el('mainImg'), { naturalWidth: 1500, naturalHeight: 1000 });
  page.module('viewer/shown-bitmap').setLoadedKey('a');
  setAf(page, { display: [pt(0.5, 0.5)] });
  await settle(page);
  const crop = page.loupe.loupeCrop;
  assert.deepEqual([crop.FW, crop.FH, crop.scale, crop.canvas !== page.el('mainImg')], [1500, 1000, 1, true]);
  assert.equal(page.decoder.loupeCalls().length, 0);
});

test('the browser build region-decodes upright photos and decodes turned and mirrored ones whole and upright', async () => {
  const cases = [[undefined, 'region'], [1, 'region'], [9, 'region'], [3, 'upright'], [6, 'upright'], [8, 'upright'],
    [2, 'upright'], [5, 'upright'], [7, 'upright']];
  for (const [orientation, path] of cases) {
    const page = await loupePage();
    page.view.current().orientation = orientation;
    setAf(page, { display: [pt(0.5, 0.5)] });
    await settle(page);
    const [call] = page.decoder.loupeCalls();
    if (path === 'region') {
      assert.deepEqual([call.rect, call.opts.imageOrientation, call.opts.resizeWidth], [[2400, 1600, 1200, 800], 'none', 1200], `orientation ${orientation}`);
    } else {
      assert.deepEqual([call.rect, call.opts.imageOrientation], [null, 'from-image'], `orientation ${orientation}`);
    }
    assert.deepEqual([page.loupe.loupeCrop.sw, page.loupe.loupeCrop.scale], [1200, 1], `orientation ${orientation}`);
  }
});

test('below 100 % the crop is decoded smaller and drawn smoothed; from 100 % pixels are drawn as they are', async () => {
  const page = await loupePage();
  // [zoom, decodes so far, rectangle width, decoded width, smoothed]; 300 % is served by the 100 % crop
  const steps = [[0.5, 1, 2400, 1200, true], [1, 2, 1200, 1200, false], [3, 2, 1200, 1200, false]];
  for (const [z, decodes, rectW, width, smoothing] of steps) {
    page.loupe.setLoupeZoomPreset(z);
    await drain(page, 500);
    const calls = page.decoder.loupeCalls();
    assert.equal(calls.length, decodes, `${z}: decodes`);
    assert.deepEqual([calls[decodes - 1].rect[2], calls[decodes - 1].opts.resizeWidth], [rectW, width], `${z}: decoded width`);
    assert.equal(page.loupe.loupeCrop.scale, Math.min(1, decodes === 1 ? 0.5 : 1));
    const draw = lastOp(page, 'drawImage');
    assert.equal(draw.smoothing, smoothing, `${z}: smoothing`);
    assert.equal(page.el('loupeZoom').textContent, `${Math.round(z * 100)}%`);
  }
});

test('focus frames in the loupe at the marker opacity; a cross on the centre without focus data', async () => {
  const page = await loupePage();
  setAf(page, { display: [pt(0.5, 0.5), pt(0.52, 0.5, false), pt(0.9, 0.1, false)] });
  await settle(page);
  const frames = page.ctx.ops.filter((o) => o.op === 'strokeRect');
  // 0.02 x 6000 = 120 px wide, 0.03 x 4000 = 120 px high; the third is off the canvas
  assert.equal(frames.length, 2);
  assert.deepEqual({ x: frames[0].x, y: frames[0].y, w: frames[0].w, h: frames[0].h }, { x: 240, y: 140, w: 120, h: 120 });
  assert.deepEqual([frames[0].alpha, frames[0].colour], [0.4, '#ff4d42']);

  setAf(page, null);
  page.ctx.ops.length = 0;
  page.loupe.drawLoupe();
  assert.equal(page.ctx.ops.filter((o) => o.op === 'strokeRect').length, 0);
  const start = page.ctx.ops.find((o) => o.op === 'moveTo');
  assert.deepEqual([start.x, start.y], [300 - 11, 200]);
  page.loupe.loupePanBy(-400, 0); // the centre 400 px to the left: off the canvas
  assert.equal(page.ctx.ops.filter((o) => o.op === 'moveTo').length, 2, 'no cross drawn once it is off the canvas');
});

test('presets mark their own button; a wheel zoom in between marks none', async () => {
  const page = await loupePage();
  await settle(page);
  const active = () => page.el('loupePresets').children.filter((b) => b.classList.contains('active')).map((b) => b.dataset.z);
  assert.deepEqual(active(), ['1']);
  page.loupe.setLoupeZoomPreset(1.5);
  assert.deepEqual([active(), page.el('loupeZoom').textContent], [['1.5'], '150%']);
  page.loupe.setLoupeZoomPreset(1);
  const event = { clientX: 300, clientY: 200, deltaY: -Math.log(1.37) / 0.0016, deltaMode: 0, preventDefault() { this.prevented = true; } };
  page.loupe.loupeWheelZoom(event);
  assert.deepEqual([active(), page.el('loupeZoom').textContent, event.prevented], [[], '137%', true]);
  page.loupe.setLoupeZoomPreset(9);
  assert.deepEqual([active(), page.setting('loupeZoom')], [['3'], 3], 'clamped to 300 %');
  page.loupe.loupeRecenter();
  assert.deepEqual([active(), page.setting('loupeZoom'), page.loupe.loupeView.touched], [['1'], 1, false]);
});

test('a wheel zoom without a crop is left to the page', async () => {
  const page = await loupePage({ on: false });
  const event = { clientX: 1, clientY: 1, deltaY: -100, deltaMode: 0, prevented: false, preventDefault() { this.prevented = true; } };
  page.loupe.loupeWheelZoom(event);
  assert.equal(event.prevented, false);
});

for (const rot of ROTATIONS) {
  test(`at ${rot}° a drag moves the picture with the pointer and the wheel keeps the point under it`, async () => {
    const page = await loupePage();
    const turns = rot / 90;
    for (let i = 0; i < turns; i += 1) page.module('viewer/zoom').rotateCurrent(1);
    setAf(page, { display: [pt(0.5, 0.5)] });
    await settle(page);
    const crop = page.loupe.loupeCrop;
    const turned = rot === 90 || rot === 270;
    assert.deepEqual([crop.sw, crop.sh], turned ? [800, 1200] : [1200, 800], 'the rectangle of the turned frame');

    const focus = { x: 3000, y: 2000 };
    near(canvasPointOf(page, focus.x, focus.y), { x: 300, y: 200 }, 'the focus point in the middle');
    page.loupe.loupePanBy(30, -20);
    near(canvasPointOf(page, focus.x, focus.y), { x: 330, y: 180 }, 'after the drag');

    const point = { x: 3040, y: 1975 };
    const under = canvasPointOf(page, point.x, point.y);
    page.loupe.loupeWheelZoom({ clientX: under.x, clientY: under.y, deltaY: -120, deltaMode: 0, preventDefault() {} });
    assert.ok(page.loupe.loupeView.zoom > 1.2);
    near(canvasPointOf(page, point.x, point.y), under, 'the point under the pointer after the wheel');
  });
}

test('turning the photo throws its crop away and decodes the turned view', async () => {
  const page = await loupePage();
  await settle(page);
  const before = page.loupe.loupeCrop;
  page.module('viewer/zoom').rotateCurrent(1);
  assert.equal(page.loupe.loupeCrop, null);
  await settle(page);
  assert.notEqual(page.loupe.loupeCrop, before);
  assert.deepEqual(page.decoder.loupeCalls().map((c) => c.rect.slice(2)), [[1200, 800], [800, 1200]]);
});

test('the favourites view switches the loupe on and off again, unless the user switched it in between', async () => {
  const cases = [
    { name: 'off before, untouched', before: false, between: 0, after: false },
    { name: 'on by hand before', before: true, between: 0, after: true },
    { name: 'switched off by hand inside', before: false, between: 1, after: false },
    { name: 'switched off and on again by hand inside', before: false, between: 2, after: true },
  ];
  for (const c of cases) {
    const page = await loupePage({ on: c.before });
    page.module('marks/sets').setViewMode('fav');
    assert.equal(page.loupe.loupeOn, true, `${c.name}: on in the favourites view`);
    assert.equal(page.el('btnLoupe').classList.contains('active'), true);
    for (let i = 0; i < c.between; i += 1) page.loupe.toggleLoupe();
    page.module('marks/sets').setViewMode('all');
    assert.equal(page.loupe.loupeOn, c.after, c.name);
    assert.equal(page.el('loupeSection').hidden, !c.after, c.name);
    assert.equal(page.el('btnLoupe').classList.contains('active'), c.after, c.name);
  }
  const page = await loupePage({ on: false });
  page.module('marks/sets').setViewMode('fav');
  await page.openPhotos(photoFiles(['x.jpg']));
  assert.deepEqual([page.loupe.loupeOn, page.el('loupeSection').hidden], [false, true], 'a folder load ends the automatic loupe');
});

test('a folder load resets the crop, the view and a pending decode', async () => {
  const page = await loupePage();
  await settle(page);
  page.loupe.setLoupeZoomPreset(2);
  page.loupe.loupePanBy(10, 10);
  page.view.go(1);
  await drain(page);
  const gen = page.get('loupeGen');
  await page.openPhotos(photoFiles(['x.jpg']));
  assert.equal(page.loupe.loupeCrop, null);
  assert.ok(page.get('loupeGen') > gen);
  Object.assign(page.module('library/records').items[0], { fullW: 6000, fullH: 4000 });
  await drain(page, 1000);
  assert.deepEqual(page.decoder.loupeCalls().map((c) => c.name), ['a.jpg', 'x.jpg'], 'b.jpg was never decoded');
  const v = page.loupe.loupeView;
  assert.deepEqual({ key: v.key, zoom: v.zoom, touched: v.touched }, { key: 'x', zoom: 2, touched: false });
});

test('the chosen zoom is saved and restored clamped into 50..300 %', async () => {
  const cases = [[1.5, 1.5], [10, 3], [0.1, 0.5], ['2', 1], [null, 1]];
  for (const [stored, want] of cases) {
    const storage = makeStorage({ kv_settings_v1: JSON.stringify({ loupeZoom: stored }) });
    const page = await loupePage({ storage });
    assert.deepEqual([page.setting('loupeZoom'), page.loupe.loupeView.zoom], [want, want], `stored ${stored}`);
  }
  const storage = makeStorage();
  const page = await loupePage({ storage });
  page.loupe.setLoupeZoomPreset(2);
  assert.equal(JSON.parse(storage.getItem('kv_settings_v1')).loupeZoom, 2);
});

test('the desktop build asks the host for the rectangle alone, at top quality, never with an orientation', async () => {
  const renders = [];
  let refuse = false;
  const image = {
    render: async () => { throw new Error('only bytes here'); },
    renderBytes: async (bytes, options) => {
      renders.push(options);
      if (refuse && options.crop) throw Object.assign(new Error('bad crop'), { code: 'bad_request' });
      return { jpeg: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), width: options.width, height: 100 };
    },
  };
  const page = await loupePage({ host: { core: { invoke: async () => null }, image } });
  loadingImages(page);
  page.view.current().orientation = 6;
  for (const [z, width] of [[0.5, 1200], [1, 1200]]) {
    page.loupe.setLoupeZoomPreset(z);
    await drain(page, 500);
    const asked = renders.filter((o) => o.crop).pop();
    const rect = page.loupe.loupeCrop;
    assert.deepEqual(JSON.parse(JSON.stringify(asked)), { width, crop: { x: rect.sx, y: rect.sy, width: rect.sw, height: rect.sh }, quality: 1 }, `zoom ${z}`);
    assert.equal(rect.scale, Math.min(1, z));
  }
  assert.equal(page.decoder.loupeCalls().length, 0, 'no bitmap decode in the page');
  refuse = true;
  page.loupe.loupePanBy(-2000, 0);
  await drain(page, 500);
  const crop = page.loupe.loupeCrop;
  assert.equal(renders.filter((o) => o.crop).length, 3, 'the host was asked and refused');
  assert.deepEqual([crop.sx, crop.scale, page.module('pipeline/caches').urlCache.has('a')], [4400, 1, true],
    'the refused crop was cut from the whole display file');
});
