// Focus markers.

import { getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $, afLayer, afNote, mainImg, setText } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { setTrText } from '../i18n/page-text.js';
import { current } from '../library/view-list.js';
import { isCanonMake } from '../makernotes/dispatch.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { afDisplayPoints } from './focus-frames.js';
import { drawLoupe, loupeOn } from './loupe.js';
import { loadedKey } from './shown-bitmap.js';
import { imgBox, zoomS } from './zoom.js';


const MARKER_MIN_PX = 22;
const MARKER_MAX_SIDE = 0.22; // of the image's side, unless 22 px already exceed it
const MARKERS_HIDDEN_ABOVE = 1.01; // zoom; the margin absorbs rounding at fit

/** The note for a photo without drawable points. */
function noPointsNote(it) {
  const info = it.afInfo;
  if (it.af || (info && info.hasCoords)) return '◎ ピント位置：合焦ポイントは記録されていません（MF撮影など）';
  if (info && info.note === 'code') return '◎ ピント位置：Pentaxの測距点はグリッド位置コードのみのため、座標表示は未対応です（コードはEXIF詳細に表示）';
  if (info && info.note === 'unsupported') return '◎ ピント位置：このメーカーのピント位置表示は現在未対応です';
  if (info && info.note === 'nodata') return '◎ ピント位置：AF情報はありますが、この撮影では座標が記録されていませんでした';
  if (info && info.num == null) return `◎ ピント位置：AFタグはありますが読み取れませんでした（${info.tag}）`;
  if (info) return `◎ ピント位置：AF情報はありますが未対応形式のため表示できません（${info.tag}）`;
  if (it.exMake && !isCanonMake(it.exMake)) return '◎ ピント位置：このメーカー・形式ではピント位置を表示できませんでした';
  if (it.makerNote) return '◎ ピント位置：MakerNoteにAF情報がありませんでした';
  return '◎ ピント位置：MakerNote（メーカー独自情報）がないため表示できません — 現像・書き出しで削られた可能性があります';
}

function showNote(text) {
  if (!afNote) return;
  setTrText(afNote, text);
  afNote.hidden = false;
}

/** One frame's side in px: at least 22 px, at most 22 % of the image's side unless 22 px exceed that. */
const frameSide = (fraction, side) => Math.max(MARKER_MIN_PX, Math.min(MARKER_MAX_SIDE * side, fraction * side));

function frameElement(p, iw, ih) {
  const el = document.createElement('div');
  el.className = `af-point ${p.focus ? 'focus' : 'selected'}${p.aggregated ? ' agg' : ''}`;
  el.style.left = `${p.x * 100}%`;
  el.style.top = `${p.y * 100}%`;
  el.style.width = `${frameSide(p.w, iw)}px`;
  el.style.height = `${frameSide(p.h, ih)}px`;
  return el;
}

/** Redraws the focus frames, or the note that says why there are none, for the current photo. */
export function updateAfMarker() {
  if (!afLayer) return;
  afLayer.replaceChildren();
  if (afNote) afNote.hidden = true;
  const it = current();
  afLayer.hidden = true;
  if (!it || !hasDisp(it) || !getSetting('afOn') || loadedKey !== it.key || it.af === undefined) return;
  const set = afDisplayPoints(it);
  if (!set) {
    showNote(noPointsNote(it));
    return;
  }
  const iw = mainImg ? mainImg.offsetWidth : 0;
  const ih = mainImg ? mainImg.offsetHeight : 0;
  if (!iw || !ih || zoomS > MARKERS_HIDDEN_ABOVE) return;
  afLayer.replaceChildren(...set.pts.map((p) => frameElement(p, iw, ih)));
  afLayer.hidden = false;
  if (set.aggregated) showNote(`◎ ピント位置：枠が${set.count}件あるため、全体を囲む1枠に集約して表示しています`);
  syncAfLayer();
}

/** Marks the markers' button as afOn says. */
export function syncAfButton() {
  const btn = $('btnAf');
  if (btn) btn.classList.toggle('active', getSetting('afOn'));
}

/** Switches the focus markers on or off. */
export function toggleAf() {
  setSetting('afOn', !getSetting('afOn'));
  syncAfButton();
  updateAfMarker();
  if (current()) toast(getSetting('afOn') ? 'ピント位置マークを表示します' : 'ピント位置マークを消しました');
}

function applyAfOpacity() {
  if (afLayer) afLayer.style.opacity = String(getSetting('afOpacity'));
}

export function setAfOn(on) {
  takeSetting('afOn', on);
  syncAfButton();
}

/** Sets the marker opacity (0.2..1) and shows it on the slider, its label and the layer. */
export function setAfOpacity(opacity) {
  takeSetting('afOpacity', opacity);
  const percent = String(Math.round(opacity * 100));
  const range = /** @type {HTMLInputElement|null} */ ($('afOpacityRange'));
  if (range) range.value = percent;
  setText('afOpacityVal', `${percent}%`);
  applyAfOpacity();
}

/** The settings dialog's opacity slider, when the dialog is in the page. */
export function wireAfOpacity() {
  const range = /** @type {HTMLInputElement|null} */ ($('afOpacityRange'));
  if (!range) return;
  range.addEventListener('input', () => {
    setSetting('afOpacity', Number(range.value) / 100);
    const text = $('afOpacityVal');
    if (text) text.textContent = `${range.value}%`;
    applyAfOpacity();
    if (loupeOn) drawLoupe();
  });
}

/** Switches the focus markers on when they are off. */
export function ensureAfOn() {
  if (getSetting('afOn')) return;
  takeSetting('afOn', true);
  const btn = $('btnAf');
  if (btn) btn.classList.add('active');
}

/** Lays the marker layer over the image's layout box with the image's transform. */
export function syncAfLayer() {
  if (!afLayer || !mainImg || !mainImg.offsetWidth) return;
  const box = imgBox();
  afLayer.style.left = `${box.left}px`;
  afLayer.style.top = `${box.top}px`;
  afLayer.style.width = `${box.w}px`;
  afLayer.style.height = `${box.h}px`;
  afLayer.style.transform = mainImg.style.transform || '';
}
