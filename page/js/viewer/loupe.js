// The focus-check loupe: the current photo's focus point at full resolution in
// a small canvas of the sidebar. It decodes only the rectangle it shows, only
// once paging has settled, and keeps nothing but that one crop.

import { follow } from '../core/changes.js';
import { getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { items } from '../library/records.js';
import { rotDeg } from '../library/rotations.js';
import { current } from '../library/view-list.js';
import { devicePixelRatioOr1 } from '../pipeline/decode.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { buildLoupeCrop, cropOfStageBitmap } from './loupe-crop.js';
import {
  canvasToDrawing, clampLoupeZoom, drawingSize, loupeCropCovers, pannedCentre, screenToDrawing, wheelZoomStep,
  zoomedCentre,
} from './loupe-geometry.js';
import { endLoupeDrag } from './loupe-input.js';
import { paintLoupe } from './loupe-paint.js';
import { afDisplayPoints, afFocusCenter } from './focus-frames.js';
import { loadedKey } from './shown-bitmap.js';

/** @typedef {import('./loupe-geometry.js').LoupeView} LoupeView */
/** @typedef {import('./loupe-geometry.js').LoupeCrop} LoupeCrop */

const LOUPE_DECODE_MS = 220; // after the last request that needs a crop
const LOUPE_REFRESH_MS = 160; // after the last pan or zoom inside the loupe
const PRESET_MATCH = 0.001;
const WHEEL_MIN_CHANGE = 0.0005;
const LABEL_AF = 'ピント位置・等倍';
const LABEL_CENTER = '中心（ピント情報なし）';
const STATUS_START = '写真を開くと、ピント位置を等倍（100%）で表示します';
const STATUS_NO_IMAGE = '表示できる画像がありません';
const STATUS_READING_EXIF = 'EXIFを読み込み中…';
const STATUS_LOADING = 'ピント位置を読み込み中…';
const STATUS_FAILED = '元解像度を読み込めませんでした';

export let loupeOn = false;
/** The favourites view switched the loupe on, so leaving it switches it off again. */
export let loupeFavAuto = false;
/** @type {LoupeView} the photo, zoom and centre the loupe shows */ export let loupeView = freshView(null);
/** @type {LoupeCrop|null} */ export let loupeCrop = null;
let loupeCropRot = 0; // the display rotation the crop was cut for
/** @type {ReturnType<typeof setTimeout>|null} */ let loupeTimer = null;
/** @type {ReturnType<typeof setTimeout>|null} */ let loupeRefreshTimer = null;
let loupeGen = 0; // a crop decoded for an older generation is dropped

/** @returns {LoupeView} */
function freshView(key) {
  return { key, zoom: getSetting('loupeZoom'), cx: 0.5, cy: 0.5, touched: false };
}

/** Sets the start zoom of every photo and of the present view; zoom is already valid. */
export function setLoupeDefaultZoom(zoom) {
  takeSetting('loupeZoom', zoom);
  loupeView.zoom = zoom;
}

const hasCropOf = (it) => Boolean(it && loupeCrop && loupeCrop.key === it.key);

function cancelDecode() {
  clearTimeout(loupeTimer);
  loupeTimer = null;
}

/** A new source: no crop, no pending decode, a fresh view at the start zoom. */
export function resetLoupe() {
  loupeCrop = null;
  loupeGen += 1;
  cancelDecode();
  loupeView = freshView(null);
  endLoupeDrag();
  updateLoupe();
}

export function syncLoupeBtn() {
  const btn = $('btnLoupe');
  if (btn) btn.classList.toggle('active', loupeOn);
}

/** Switches the loupe on or off by hand; a manual switch always wins over the favourites view's. */
export function toggleLoupe() {
  loupeOn = !loupeOn;
  loupeFavAuto = false;
  syncLoupeBtn();
  updateLoupe();
  if (current()) toast(loupeOn ? 'ピントチェック小窓を表示します' : 'ピントチェック小窓を消しました');
}

// The favourites view switches the loupe on while it lasts, unless it was on already.
follow('viewMode', (/** @type {string} */ viewMode) => {
  if (viewMode === 'fav') enterFavLoupe();
  else leaveFavLoupe();
});

// The shown photo or the loupe's room changed; a crop cut before a turn is rebuilt turned.
follow('stage', () => {
  if (hasCropOf(current()) && loupeCropRot !== rotDeg()) loupeCrop = null;
  updateLoupe();
});

/** Switches the loupe on for the favourites view, when it is off. */
function enterFavLoupe() {
  if (loupeOn) return;
  loupeOn = true;
  loupeFavAuto = true;
  syncLoupeBtn();
}

/** Switches the loupe off again when the favourites view switched it on. */
function leaveFavLoupe() {
  if (!loupeFavAuto) return;
  loupeOn = false;
  loupeFavAuto = false;
  syncLoupeBtn();
  updateLoupe();
}

/** The loupe canvas sized to its frame in device pixels, with its context; null while the frame has no size. */
export function sizeLoupeCanvas() {
  const box = $('loupeBox');
  const canvas = /** @type {HTMLCanvasElement|null} */ ($('loupeCanvas'));
  if (!box || !canvas || typeof canvas.getContext !== 'function') return null;
  const dpr = devicePixelRatioOr1();
  const W = Math.round((box.clientWidth || 0) * dpr);
  const H = Math.round((box.clientHeight || 0) * dpr);
  if (!W || !H) return null;
  if (canvas.width !== W) canvas.width = W;
  if (canvas.height !== H) canvas.height = H;
  const ctx = canvas.getContext('2d');
  return ctx ? { ctx, W, H } : null;
}

/** Shows a status over the frame and hides the label, so no earlier photo's label shows over it; none hides it. */
export function loupeSetStatus(txt) {
  const status = $('loupeStatus');
  if (status) {
    status.textContent = txt || '';
    status.hidden = !txt;
  }
  const label = $('loupeLabel');
  if (label) label.style.visibility = txt ? 'hidden' : '';
}

function setLabel(text) {
  const label = $('loupeLabel');
  if (label) label.textContent = text;
}

function fillBlack(sized) {
  if (!sized) return;
  sized.ctx.fillStyle = '#000';
  sized.ctx.fillRect(0, 0, sized.W, sized.H);
}

/** Marks the preset button of the present zoom; none after an in-between wheel zoom. */
export function syncLoupePresetBtns() {
  const row = $('loupePresets');
  if (!row) return;
  for (const btn of Array.from(row.children)) {
    const z = Number(/** @type {HTMLElement} */ (btn).dataset.z);
    btn.classList.toggle('active', Math.abs(z - loupeView.zoom) < PRESET_MATCH);
  }
}

export function updateLoupeZoomChip() {
  const chip = $('loupeZoom');
  if (chip) chip.textContent = `${Math.round(loupeView.zoom * 100)}%`;
  syncLoupePresetBtns();
}

/** The focus centre with mode "af", else the image centre with mode "center". */
export function loupeBaseCenter(it) {
  const focus = afFocusCenter(it);
  return focus ? { cx: focus.cx, cy: focus.cy, mode: 'af' } : { cx: 0.5, cy: 0.5, mode: 'center' };
}

/** Repaints from the crop; black unless the crop is the current photo's. */
export function drawLoupe() {
  const sized = sizeLoupeCanvas();
  if (!sized) return;
  const it = current();
  const crop = hasCropOf(it) ? loupeCrop : null;
  const set = crop && crop.mode === 'af' ? afDisplayPoints(it) : null;
  const marks = { frames: set ? set.pts : [], opacity: getSetting('afOpacity'), dpr: devicePixelRatioOr1() };
  paintLoupe(sized.ctx, sized.W, sized.H, crop, loupeView, rotDeg(), marks);
  if (crop) loupeSetStatus('');
}

/** The full size in display orientation: the JPEG's own, else its preview's; the other way for a RAW-only photo. */
function fullSizeOf(it) {
  const [first, second] = it.jpg ? [[it.fullW, it.fullH], [it.prevW, it.prevH]] : [[it.prevW, it.prevH], [it.fullW, it.fullH]];
  return { FW: first[0] || second[0] || 0, FH: first[1] || second[1] || 0 };
}

const stillWanted = (gen, it) => loupeOn && gen === loupeGen && current() !== null && current().key === it.key;

function adoptCrop(crop) {
  loupeCrop = crop;
  loupeCropRot = rotDeg();
  drawLoupe();
}

/** Decodes the crop for the view the loupe shows now; a result that is no longer wanted is dropped. */
function decodeCrop(gen, it, mode, W, H) {
  if (!stillWanted(gen, it)) return;
  const { FW, FH } = fullSizeOf(it);
  if (!FW || !FH) {
    const img = /** @type {HTMLImageElement|null} */ ($('mainImg'));
    const crop = img && loadedKey === it.key && img.naturalWidth && img.naturalHeight
      ? cropOfStageBitmap(it, img, W, H, loupeView, mode) : null;
    if (crop) adoptCrop(crop);
    else if (!hasCropOf(it)) loupeSetStatus(STATUS_FAILED);
    return;
  }
  buildLoupeCrop(it, FW, FH, W, H, loupeView, mode).then((crop) => {
    if (!stillWanted(gen, it)) return;
    if (crop) adoptCrop(crop);
    else if (!hasCropOf(it)) loupeSetStatus(STATUS_FAILED);
  });
}

/** Shows or hides the loupe and brings it up to date for the current photo. */
export function updateLoupe() {
  const section = $('loupeSection');
  if (!section) return;
  if (!loupeOn) {
    section.hidden = true;
    cancelDecode();
    clearTimeout(loupeRefreshTimer);
    loupeGen += 1;
    return;
  }
  section.hidden = false;
  const it = current();
  const sized = sizeLoupeCanvas();
  if (!it || !hasDisp(it)) {
    setLabel(LABEL_AF);
    loupeView.key = null;
    fillBlack(sized);
    loupeSetStatus(items.length ? STATUS_NO_IMAGE : STATUS_START);
    updateLoupeZoomChip();
    return;
  }
  if (loupeView.key !== it.key) loupeView = freshView(it.key);
  if (it.af === undefined) {
    loupeSetStatus(STATUS_READING_EXIF);
    return;
  }
  const base = loupeBaseCenter(it);
  if (!loupeView.touched) {
    loupeView.cx = base.cx;
    loupeView.cy = base.cy;
  }
  setLabel(base.mode === 'af' ? LABEL_AF : LABEL_CENTER);
  updateLoupeZoomChip();
  if (!sized) return;
  const { DW, DH } = drawingSize(rotDeg(), sized.W, sized.H);
  if (loupeCropCovers(loupeCrop, it.key, loupeView, DW, DH)) {
    loupeCrop.mode = /** @type {'af'|'center'} */ (base.mode);
    drawLoupe();
    return;
  }
  // The older crop of this photo stays on screen while the new one is decoded.
  if (hasCropOf(it)) drawLoupe();
  else {
    fillBlack(sized);
    loupeSetStatus(STATUS_LOADING);
  }
  cancelDecode();
  loupeGen += 1;
  const gen = loupeGen;
  loupeTimer = setTimeout(() => decodeCrop(gen, it, base.mode, DW, DH), LOUPE_DECODE_MS);
}

/** Brings the loupe up to date once the user has paused panning or zooming. */
export function scheduleLoupeRefresh() {
  clearTimeout(loupeRefreshTimer);
  loupeRefreshTimer = setTimeout(() => {
    loupeRefreshTimer = null;
    if (loupeOn) updateLoupe();
  }, LOUPE_REFRESH_MS);
}

/** The chosen zoom becomes every photo's start zoom and is saved. */
function takeZoom(zoom) {
  loupeView.zoom = zoom;
  setSetting('loupeZoom', zoom);
}

export function setLoupeZoomPreset(z) {
  takeZoom(clampLoupeZoom(z));
  loupeView.touched = true;
  updateLoupeZoomChip();
  if (hasCropOf(current())) drawLoupe();
  scheduleLoupeRefresh();
}

/** Canvas pixels per CSS pixel. */
export function loupeEvtScale() {
  const canvas = $('loupeCanvas');
  const shown = canvas ? canvas.getBoundingClientRect().width : 0;
  return shown ? /** @type {HTMLCanvasElement} */ (canvas).width / shown : devicePixelRatioOr1();
}

/** Moves the picture with a drag of (dxCss, dyCss) CSS pixels. */
export function loupePanBy(dxCss, dyCss) {
  if (!hasCropOf(current())) return;
  const sized = sizeLoupeCanvas();
  if (!sized) return;
  const k = loupeEvtScale();
  const rot = rotDeg();
  const { DW, DH } = drawingSize(rot, sized.W, sized.H);
  const d = screenToDrawing(rot, dxCss * k, dyCss * k);
  Object.assign(loupeView, pannedCentre(loupeView, loupeCrop.FW, loupeCrop.FH, DW, DH, d.x, d.y), { touched: true });
  drawLoupe();
  scheduleLoupeRefresh();
}

/** Zooms about the pointer, keeping the image point under it in place. */
export function loupeWheelZoom(e) {
  const canvas = $('loupeCanvas');
  const sized = hasCropOf(current()) && canvas ? sizeLoupeCanvas() : null;
  if (!sized) return;
  e.preventDefault();
  const k = loupeEvtScale();
  const box = canvas.getBoundingClientRect();
  const rot = rotDeg();
  const p = canvasToDrawing(rot, (e.clientX - box.left) * k, (e.clientY - box.top) * k, sized.W, sized.H);
  const z2 = wheelZoomStep(loupeView.zoom, e.deltaY, e.deltaMode);
  if (Math.abs(z2 - loupeView.zoom) < WHEEL_MIN_CHANGE) return;
  const { DW, DH } = drawingSize(rot, sized.W, sized.H);
  const centre = zoomedCentre(loupeView, loupeCrop.FW, loupeCrop.FH, DW, DH, p, z2);
  takeZoom(z2);
  Object.assign(loupeView, centre, { touched: true });
  updateLoupeZoomChip();
  drawLoupe();
  scheduleLoupeRefresh();
}

/** Back to the focus point (or the centre) at 100 %, following it again. */
export function loupeRecenter() {
  const it = current();
  if (!it || it.af === undefined) return;
  const base = loupeBaseCenter(it);
  takeZoom(1);
  Object.assign(loupeView, { cx: base.cx, cy: base.cy, touched: false });
  updateLoupeZoomChip();
  updateLoupe();
}
