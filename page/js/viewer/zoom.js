// Rotation, zoom and pan of the shown photo.

import { announce } from '../core/changes.js';
import { $, mainImg, stage } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { rotDeg, rotOf, setRotation } from '../library/rotations.js';
import { current } from '../library/view-list.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { ensureResolution } from './resolution.js';
import { afFocusCenter } from './focus-frames.js';
import { ensureAfOn, syncAfLayer, updateAfMarker } from './markers.js';
import {
  FIT_BAND_HI, FIT_BAND_LO, clampAxis, fractionsAt, isFitZoom, isTurned, panForPoint, zoomTransform,
} from './zoom-math.js';

export let zoomS = 1;
export let panX = 0;
export let panY = 0;

let lastZoomAbs = 1; // the absolute scale the next fit-to-zoom toggle goes to
export const zoomedIn = () => zoomS > FIT_BAND_HI;

/** The image's layout box in the stage, unaffected by the transform. */
export function imgBox() {
  if (!mainImg) return { left: 0, top: 0, w: 0, h: 0 };
  return { left: mainImg.offsetLeft || 0, top: mainImg.offsetTop || 0, w: mainImg.offsetWidth || 0, h: mainImg.offsetHeight || 0 };
}

const stageW = () => (stage ? stage.clientWidth || 0 : 0);
export const stageH = () => (stage ? stage.clientHeight || 0 : 0);

function visW() {
  const box = imgBox();
  return (isTurned(rotDeg()) ? box.h : box.w) * zoomS;
}

function visH() {
  const box = imgBox();
  return (isTurned(rotDeg()) ? box.w : box.h) * zoomS;
}

/** A turned photo fits with its width limited by the stage height and its height by the width. */
export function applyRotFitConstraints() {
  if (!mainImg) return;
  const turned = isTurned(rotDeg());
  mainImg.style.maxWidth = turned ? `${stageH()}px` : '';
  mainImg.style.maxHeight = turned ? `${stageW()}px` : '';
}

function dispFullW() {
  const item = current();
  return (item && item.fullW) || (mainImg && mainImg.naturalWidth) || 0;
}

/** Absolute scale (1 = one photo pixel per screen pixel) at fit. */
export function fitScaleAbs() {
  const full = dispFullW();
  return full ? imgBox().w / full : 1;
}

const panned = () => !isFitZoom(zoomS) || rotDeg() !== 0;

function visLeft() {
  return panned() ? panX : imgBox().left;
}

function visTop() {
  return panned() ? panY : imgBox().top;
}

export function applyZoom() {
  if (!mainImg) return;
  mainImg.style.transform = zoomTransform(rotDeg(), zoomS, panX, panY, imgBox());
  syncAfLayer();
}

/** Moves the zoomed image to pan (x, y), kept covering the stage. */
export function panTo(x, y) {
  panX = x;
  panY = y;
  clampPan();
  applyZoom();
}

export function clampPan() {
  panX = clampAxis(panX, visW(), stageW());
  panY = clampAxis(panY, visH(), stageH());
}

const kbd = (key) => `<kbd>${key}</kbd>`;
const FIT_BTN_BACK_TITLE = '全体表示に戻す (F／ダブルクリック)';

function syncZoomBtn() {
  const inZoom = zoomedIn();
  if (stage) {
    stage.classList.toggle('zoomed', inZoom);
    stage.style.touchAction = inZoom ? 'none' : 'pan-y';
  }
  const btn = $('btnFit');
  if (inZoom) {
    const abs = zoomS * fitScaleAbs();
    if (abs > 0 && Number.isFinite(abs)) lastZoomAbs = abs;
  }
  if (btn) {
    if (inZoom) {
      const p = Math.round(zoomS * fitScaleAbs() * 100);
      btn.innerHTML = `${p === 100 ? '等倍 100%' : `拡大 ${p}%`} ${kbd('F')}`;
      btn.title = FIT_BTN_BACK_TITLE;
    } else if (zoomS < FIT_BAND_LO) {
      btn.innerHTML = `縮小 ${Math.round(zoomS * fitScaleAbs() * 100)}% ${kbd('F')}`;
      btn.title = FIT_BTN_BACK_TITLE;
    } else {
      btn.innerHTML = `全体表示 ${kbd('F')}`;
      const t = lastZoomAbs ? Math.round(lastZoomAbs * 100) : 100;
      btn.title = `拡大する (F／ダブルクリック)：${t === 100 ? '等倍 100%' : `${t}%`}まで拡大します`;
    }
    btn.classList.toggle('active', !isFitZoom(zoomS));
  }
}

export function setFit() {
  zoomS = 1;
  if (rotDeg() && mainImg && mainImg.offsetWidth) {
    panX = (stageW() - visW()) / 2;
    panY = (stageH() - visH()) / 2;
    applyZoom();
  } else {
    panX = 0;
    panY = 0;
    if (mainImg) mainImg.style.transform = '';
  }
  if (stage) stage.classList.remove('panning');
  syncZoomBtn();
  syncAfLayer();
  updateAfMarker();
}

/** Zooms to ns (relative to fit) with image fraction (fx, fy) at stage point (sx, sy). */
export function setZoomRel(ns, fx, fy, sx, sy) {
  const box = imgBox();
  if (!box.w) return;
  zoomS = ns;
  const pan = panForPoint(rotDeg(), ns, fx, fy, sx, sy, box.w, box.h);
  panX = pan.x;
  panY = pan.y;
  clampPan();
  showZoom();
}

function showZoom() {
  applyZoom();
  syncZoomBtn();
  updateAfMarker();
}

/** @returns {{s: number, x: number, y: number}} the zoom and pan, for restoreZoom */
export function zoomState() {
  return { s: zoomS, x: panX, y: panY };
}

/** Puts back a zoom and pan taken by zoomState (the view list was rebuilt under it). */
export function restoreZoom(state) {
  zoomS = state.s;
  panX = state.x;
  panY = state.y;
  showZoom();
}

/** The image fraction under stage point (cx, cy); not clamped. */
export function cursorFractions(cx, cy) {
  const box = imgBox();
  return fractionsAt(rotDeg(), zoomS, cx - visLeft(), cy - visTop(), box.w, box.h);
}

/** Zooms to absolute scale abs with (fx, fy) at the stage centre and raises the resolution at once. */
function setZoomAbs(abs, fx, fy) {
  const f = fitScaleAbs();
  if (!f) return;
  const ns = abs / f;
  if (ns <= FIT_BAND_HI) {
    setFit();
    return;
  }
  setZoomRel(ns, fx, fy, stageW() / 2, stageH() / 2);
  ensureResolution();
}

export function toggleFit() {
  toggleFitAt(0.5, 0.5);
}

export function toggleFitAt(fx, fy) {
  const item = current();
  if (!item || !hasDisp(item)) return;
  if (!isFitZoom(zoomS)) {
    setFit();
    return;
  }
  if (!imgBox().w) return;
  const clamp01 = (v) => Math.min(1, Math.max(0, v));
  setZoomAbs(lastZoomAbs || 1, clamp01(fx), clamp01(fy));
}

export function rotateCurrent(dir) {
  const item = current();
  if (!item || !hasDisp(item)) {
    toast('回転は写真を表示中のとき使えます', true);
    return;
  }
  const deg = (rotOf(item) + (dir > 0 ? 90 : 270)) % 360;
  setRotation(item, deg);
  applyRotFitConstraints();
  setFit();
  announce('stage');
  toast(dir > 0
    ? '↻ 表示を右へ90°回転しました（ファイルは変更されません）'
    : '↺ 表示を左へ90°回転しました（ファイルは変更されません）');
}

/** Zooms to 100 % on the focus point; the fit/zoom toggle keeps its own target. */
export function zoomToFocus() {
  const item = current();
  if (!item || !hasDisp(item)) {
    toast('ピント位置ズームは写真を表示中のとき使えます', true);
    return;
  }
  if (item.af === undefined) {
    toast('EXIFを読み込み中です。少し待ってからもう一度押してください', true);
    return;
  }
  const center = afFocusCenter(item);
  if (!center) {
    toast(item.afInfo && !item.afInfo.hasCoords
      ? 'AF情報はありますが未対応形式のため、ピント位置へズームできません'
      : 'この写真にはピント位置情報がありません', true);
    return;
  }
  ensureAfOn();
  if (!imgBox().w) {
    toast('画像の読み込み中です。少し待ってからもう一度押してください', true);
    return;
  }
  const keep = lastZoomAbs;
  setZoomAbs(1, center.cx, center.cy);
  lastZoomAbs = keep;
  toast('ピント位置へ等倍ズームしました（Fキーで全体表示に戻ります）');
}
