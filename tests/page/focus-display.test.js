'use strict';
// The focus markers and their notes, the EXIF overlay, table and summary line, and the saved switches.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

/** A page showing p1 of three photos with its bitmap loaded, the image laid out at w × h px. */
async function shownPage({ w = 600, h = 400 } = {}) {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['p0.jpg', 'p1.jpg', 'p2.jpg']));
  const view = page.module('library/view-list');
  view.goTo(1);
  await drain(page);
  for (const fn of page.el('mainImg').listeners.load) fn();
  Object.assign(page.el('mainImg'), { offsetWidth: w, offsetHeight: h });
  return { ...page, view, markers: page.module('viewer/markers'), overlay: page.module('viewer/overlay') };
}

/** Sets fields of the current photo and redraws; returns the frames and the note. */
function draw(page, fields) {
  Object.assign(page.view.current(), fields);
  page.markers.updateAfMarker();
  const layer = page.el('afLayer');
  const note = page.el('afNote');
  return { layer, frames: layer.children, note: note.hidden ? null : note.textContent };
}

const pt = (x, y, w = 0.01, h = 0.01, focus = true) => ({ x, y, w, h, focus, selected: !focus });

test('markers wait for the photo\'s own bitmap and its metadata', async () => {
  const page = await shownPage();
  const af = { display: [pt(0.5, 0.5)] };
  assert.equal(draw(page, { af: undefined, afInfo: undefined }).layer.hidden, true, 'metadata still being read');
  assert.equal(draw(page, { af: undefined }).note, null);
  let r = draw(page, { af });
  assert.deepEqual([r.layer.hidden, r.frames.length, r.note], [false, 1, null]);
  page.module('viewer/shown-bitmap').setLoadedKey('p0');
  r = draw(page, { af });
  assert.deepEqual([r.layer.hidden, r.frames.length, r.note], [true, 0, null], 'another photo\'s bitmap on the stage');
});

test('the same frames drawn again leave the layer as it stands; another photo clears it', async () => {
  const page = await shownPage();
  const layer = page.el('afLayer');
  let writes = 0;
  const replace = layer.replaceChildren.bind(layer);
  layer.replaceChildren = (...nodes) => { writes += 1; replace(...nodes); };
  const af = { display: [pt(0.3, 0.4, 0.1, 0.1), pt(0.6, 0.5, 0.02, 0.02, false)] };
  draw(page, { af });
  assert.equal(writes, 1);
  const first = layer.children[0];
  draw(page, { af });
  page.markers.updateAfMarker();
  assert.equal(writes, 1, 'an unchanged redraw writes nothing');
  assert.equal(layer.children[0], first);
  Object.assign(page.el('mainImg'), { offsetWidth: 300, offsetHeight: 200 });
  draw(page, { af });
  assert.equal(writes, 2, 'a frame of another size is drawn again');
  assert.equal(layer.children[1].className, 'af-point selected');
  page.view.goTo(2);
  await drain(page);
  assert.deepEqual([writes, layer.hidden, layer.children.length], [3, true, 0], 'another photo takes the frames away');
});

test('the note says why no frame is drawn', async () => {
  const page = await shownPage();
  const cases = [
    [{ af: { display: [] }, afInfo: null }, '◎ ピント位置：合焦ポイントは記録されていません（MF撮影など）'],
    [{ af: null, afInfo: { tag: 'X', hasCoords: true, note: 'mf' } }, '◎ ピント位置：合焦ポイントは記録されていません（MF撮影など）'],
    [{ af: null, afInfo: { tag: 'AFPoint (Pentax)', num: null, hasCoords: false, note: 'code' } }, '◎ ピント位置：Pentaxの測距点はグリッド位置コードのみのため、座標表示は未対応です（コードはEXIF詳細に表示）'],
    [{ af: null, afInfo: { tag: 'AF (Sony)', num: null, hasCoords: false, note: 'unsupported' } }, '◎ ピント位置：このメーカーのピント位置表示は現在未対応です'],
    [{ af: null, afInfo: { tag: 'FocusPixel (Fujifilm)', num: null, hasCoords: false, note: 'nodata' } }, '◎ ピント位置：AF情報はありますが、この撮影では座標が記録されていませんでした'],
    [{ af: null, afInfo: { tag: 'AFInfo2', num: null, hasCoords: false } }, '◎ ピント位置：AFタグはありますが読み取れませんでした（AFInfo2）'],
    [{ af: null, afInfo: { tag: 'AFInfo3', num: 9, hasCoords: false } }, '◎ ピント位置：AF情報はありますが未対応形式のため表示できません（AFInfo3）'],
    [{ af: null, afInfo: null, exMake: 'Xiaomi', makerNote: true }, '◎ ピント位置：このメーカー・形式ではピント位置を表示できませんでした'],
    [{ af: null, afInfo: null, exMake: 'Canon', makerNote: true }, '◎ ピント位置：MakerNoteにAF情報がありませんでした'],
    [{ af: null, afInfo: null, exMake: null, makerNote: false }, '◎ ピント位置：MakerNote（メーカー独自情報）がないため表示できません — 現像・書き出しで削られた可能性があります'],
  ];
  for (const [fields, note] of cases) {
    const r = draw(page, { exMake: null, makerNote: false, ...fields });
    assert.equal(r.note, note, JSON.stringify(fields));
    assert.equal(r.layer.hidden, true);
  }
});

test('more than 20 points become one frame with a note; frames are 22 px to 22 % of the side', async () => {
  const page = await shownPage({ w: 600, h: 400 });
  const many = (n) => Array.from({ length: n }, (_, i) => pt(0.1 + i * 0.02, 0.5, 0.01, 0.01, i % 2 === 0));
  let r = draw(page, { af: { display: many(20) } });
  assert.deepEqual([r.frames.length, r.note], [20, null]);
  assert.equal(r.frames[1].className, 'af-point selected', 'a point out of focus gets the white centre');
  r = draw(page, { af: { display: many(21) } });
  assert.equal(r.frames.length, 1);
  assert.equal(r.frames[0].className, 'af-point focus agg');
  assert.equal(r.note, '◎ ピント位置：枠が21件あるため、全体を囲む1枠に集約して表示しています');
  const sizes = [
    // point size (fractions), expected px on a 600 × 400 image
    [[0.001, 0.001], ['22px', '22px']],
    [[0.1, 0.1], ['60px', '40px']],
    [[0.5, 0.5], ['132px', '88px']],
  ];
  for (const [[w, h], expected] of sizes) {
    r = draw(page, { af: { display: [pt(0.5, 0.5, w, h)] } });
    assert.deepEqual([r.frames[0].style.width, r.frames[0].style.height], expected, `${w} × ${h}`);
    assert.deepEqual([r.frames[0].style.left, r.frames[0].style.top], ['50%', '50%']);
  }
  const tiny = await shownPage({ w: 80, h: 60 });
  r = draw(tiny, { af: { display: [pt(0.5, 0.5, 0.5, 0.5)] } });
  assert.deepEqual([r.frames[0].style.width, r.frames[0].style.height], ['22px', '22px'], '22 px wins over 22 % of a small image');
});

test('frames hide when zoomed in beyond fit and when switched off', async () => {
  const page = await shownPage();
  const af = { display: [pt(0.5, 0.5)] };
  const zoomTo = (s) => page.module('viewer/zoom').restoreZoom({ s, x: 0, y: 0 });
  zoomTo(1.01);
  assert.equal(draw(page, { af }).frames.length, 1);
  zoomTo(1.011);
  assert.equal(draw(page, { af }).layer.hidden, true);
  zoomTo(0.5);
  assert.equal(draw(page, { af }).frames.length, 1, 'below fit the frames stay');
  page.markers.toggleAf();
  assert.equal(page.el('afLayer').hidden, true);
  assert.equal(page.el('btnAf').classList.contains('active'), false);
  assert.equal(page.el('toast').textContent, 'ピント位置マークを消しました');
  assert.equal(JSON.parse(page.context.localStorage.getItem('kv_settings_v1')).afOn, false);
  page.markers.toggleAf();
  assert.equal(page.el('toast').textContent, 'ピント位置マークを表示します');
  assert.equal(page.el('afLayer').hidden, false);
});

test('escapeHtml', async () => {
  const page = openViewerPage();
  const { escapeHtml } = page.module('core/format');
  const cases = [
    [null, ''],
    [undefined, ''],
    [0, '0'],
    ['a & b', 'a &amp; b'],
    ['<b>"x"</b>', '&lt;b&gt;&quot;x&quot;&lt;/b&gt;'],
    ["it's", 'it&#39;s'],
    ['&amp;', '&amp;amp;'],
  ];
  for (const [input, output] of cases) assert.equal(escapeHtml(input), output, String(input));
});

const LINES = { datetime: '2024/05/01 10:00', cam: 'Cam <X>', lens: 'L & M', shoot: 'F2.8', dims: '600 × 400 px',
  sizes: 'JPG 1 KB', gps: null, photographer: null, copyright: null };

function tableRows(page) {
  const html = page.el('exifTable').innerHTML;
  return [...html.matchAll(/<tr><th>(.*?)<\/th><td>(.*?)<\/td><\/tr>/g)].map((m) => [m[1], m[2]]);
}

test('the EXIF table: 11 rows, 13 with the owner rows, maker rows after the focus row', async () => {
  const page = await shownPage();
  const fill = (lines, fields = {}) => {
    const item = Object.assign(page.view.current(), { af: null, afInfo: null, makerNote: false, _ex: {}, ...fields });
    page.overlay.showExifLines(item, { ...LINES, ...lines });
    return tableRows(page);
  };
  let rows = fill({});
  assert.equal(rows.length, 11);
  assert.deepEqual(rows.map((r) => r[0]), ['ファイル名', '撮影日時', 'カメラ', 'レンズ', '撮影設定', 'ピント位置', 'MakerNote', '画像サイズ', 'ファイル', 'ペア', 'GPS']);
  assert.deepEqual(rows[2], ['カメラ', 'Cam &lt;X&gt;']);
  assert.deepEqual(rows.slice(5, 7), [['ピント位置', '情報なし（MakerNoteなし）'], ['MakerNote', 'なし（現像・書き出しで削除された可能性あり）']]);
  rows = fill({ photographer: '"Owner"', copyright: '© A' });
  assert.equal(rows.length, 13);
  assert.deepEqual(rows[5], ['撮影者', '&quot;Owner&quot;']);
  rows = fill({}, { _ex: { pentaxAfCode: [3, 5], sonyAf: { focusMode: 'AF-C', afArea: 'Wide', afTracking: '' } } });
  const at = rows.findIndex((r) => r[0] === 'ピント位置');
  assert.deepEqual(rows.slice(at + 1, at + 4).map((r) => r[0]), ['測距点コード', 'フォーカスモード', 'AFエリア']);
  assert.equal(rows[at + 1][1], '(3, 5) ※グリッド位置コードのため座標では表示できません');
  const cells = [
    [{ af: { display: [pt(0.5, 0.5)] } }, 'AF情報あり・合焦エリア1件（◎マークで表示）'],
    [{ afInfo: { tag: 'AFInfo2', num: 9, valid: null, hasCoords: false } }, 'AF情報はありますが未対応形式です（AFInfo2・測距点9点）— 座標を復元できませんでした'],
    [{ afInfo: { tag: 'AFInfo2', num: 9, valid: 3, hasCoords: false } }, 'AF情報はありますが未対応形式です（AFInfo2・測距点9点・有効3点）— 座標を復元できませんでした'],
    [{ afInfo: { tag: 'AFInfo', num: null, valid: null, hasCoords: false } }, 'AFタグはありますが読み取れませんでした（AFInfo）'],
    [{ af: { display: [] } }, 'AF情報あり・合焦点なし（MF撮影など）'],
    [{ makerNote: true }, 'MakerNoteはありますが、AF情報が見つかりませんでした'],
  ];
  for (const [fields, cell] of cells) assert.equal(fill({}, fields)[5][1], cell, JSON.stringify(fields));
});

test('the overlay and the summary line', async () => {
  const page = await shownPage();
  const many = Array.from({ length: 21 }, () => pt(0.5, 0.5));
  const item = page.view.current();
  item.af = { display: many };
  page.overlay.showExifLines(item, { ...LINES, gps: '35.00000, 139.00000' });
  const html = page.el('exifOverlay').innerHTML;
  assert.match(html, /^<div class="fname">p1\.jpg<\/div><div class="row">2024\/05\/01 10:00<\/div><div class="row"><b>Cam &lt;X&gt;<\/b><\/div>/);
  assert.match(html, /<div class="row">◎ ピント位置 <b>合焦エリア21件<\/b>（枠が多いため1枠に集約表示）<\/div>/);
  assert.match(html, /<div class="row">600 × 400 px ・ JPG 1 KB<\/div><div class="row gps">35\.00000, 139\.00000<\/div>$/);
  assert.equal(page.el('curMeta').textContent, '2024/05/01 10:00　・　Cam <X>　・　F2.8　・　600 × 400 px');
  item.af = null;
  page.overlay.showExifLines(item, { ...LINES, datetime: null, cam: null, lens: null, shoot: null, dims: null });
  assert.equal(page.el('exifOverlay').innerHTML, '<div class="fname">p1.jpg</div><div class="row">EXIFなし（ファイル情報のみ） ・ JPG 1 KB</div>');
  assert.equal(page.el('curMeta').textContent, 'JPG 1 KB');

  page.overlay.toggleOverlay();
  assert.equal(page.el('exifOverlay').hidden, true);
  page.act(() => page.view.go(1));
  assert.equal(page.el('exifOverlay').hidden, true, 'paging keeps the overlay hidden');
  assert.equal(page.el('btnOverlay').classList.contains('active'), false);
  assert.equal(JSON.parse(page.context.localStorage.getItem('kv_settings_v1')).overlayOn, false);
});

test('saved switches and opacity are restored at start-up', () => {
  const cases = [
    // stored, expected afOn, overlayOn, afOpacity
    [{ afOn: false, overlayOn: false, afOpacity: 0.7 }, false, false, 0.7],
    [{ afOn: 'no', overlayOn: 0, afOpacity: 5 }, true, true, 1],
    [{ afOpacity: 0.05 }, true, true, 0.2],
    [{ afOpacity: null }, true, true, 0.4],
    [{ afOpacity: '0.5' }, true, true, 0.4],
  ];
  for (const [stored, afOn, overlayOn, opacity] of cases) {
    const page = openViewerPage({}, { localStorage: storageWith(stored) });
    const label = JSON.stringify(stored);
    assert.deepEqual(['afOn', 'overlayOn', 'afOpacity'].map(page.setting), [afOn, overlayOn, opacity], label);
    assert.equal(page.el('btnAf').classList.contains('active'), afOn, label);
    assert.equal(page.el('btnOverlay').classList.contains('active'), overlayOn, label);
    assert.equal(page.el('afLayer').style.opacity, String(opacity), label);
  }
});

function storageWith(settings) {
  const data = new Map([['kv_settings_v1', JSON.stringify(settings)]]);
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    removeItem: (k) => data.delete(k),
  };
}

test('the opacity slider, when the settings dialog brings it, sets and saves the layer opacity', () => {
  const page = openViewerPage();
  assert.equal(page.el('afLayer').style.opacity, '0.4', 'the start-up opacity');
  page.fakes.document.addElement('afOpacityRange');
  page.fakes.document.addElement('afOpacityVal');
  page.module('viewer/markers').wireAfOpacity();
  const range = page.el('afOpacityRange');
  range.value = '20';
  for (const fn of range.listeners.input) fn();
  assert.equal(page.setting('afOpacity'), 0.2);
  assert.equal(page.el('afOpacityVal').textContent, '20%');
  assert.equal(page.el('afLayer').style.opacity, '0.2');
  assert.equal(JSON.parse(page.context.localStorage.getItem('kv_settings_v1')).afOpacity, 0.2);
});
