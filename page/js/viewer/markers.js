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

/** One frame as drawn: its class and its place and size on the layer. */
function frameOf(p, iw, ih) {
  return {
    className: `af-point ${p.focus ? 'focus' : 'selected'}${p.aggregated ? ' agg' : ''}`,
    left: `${p.x * 100}%`,
    top: `${p.y * 100}%`,
    width: `${frameSide(p.w, iw)}px`,
    height: `${frameSide(p.h, ih)}px`,
  };
}

function frameElement(frame) {
  const el = document.createElement('div');
  el.className = frame.className;
  el.style.left = frame.left;
  el.style.top = frame.top;
  el.style.width = frame.width;
  el.style.height = frame.height;
  return el;
}

/** The frames and the note the current photo wants now. */
function wantedMarkers() {
  const none = { frames: [], note: '' };
  const it = current();
  if (!it || !hasDisp(it) || !getSetting('afOn') || loadedKey !== it.key || it.af === undefined) return none;
  const set = afDisplayPoints(it);
  if (!set) return { frames: [], note: noPointsNote(it) };
  const iw = mainImg ? mainImg.offsetWidth : 0;
  const ih = mainImg ? mainImg.offsetHeight : 0;
  if (!iw || !ih || zoomS > MARKERS_HIDDEN_ABOVE) return none;
  return {
    frames: set.pts.map((p) => frameOf(p, iw, ih)),
    note: set.aggregated ? `◎ ピント位置：枠が${set.count}件あるため、全体を囲む1枠に集約して表示しています` : '',
  };
}

const NOTHING_DRAWN = JSON.stringify([[], '']);
// What the layer and the note show, as last written: drawing the same again would
// repaint the whole stage under the layer for nothing.
let drawnMarkers = NOTHING_DRAWN;

/** Redraws the focus frames, or the note that says why there are none, for the current photo. */
export function updateAfMarker() {
  if (!afLayer) return;
  const { frames, note } = wantedMarkers();
  const drawing = JSON.stringify([frames, note]);
  if (drawing !== drawnMarkers) {
    drawnMarkers = drawing;
    afLayer.replaceChildren(...frames.map(frameElement));
    afLayer.hidden = !frames.length;
    if (note) showNote(note);
    else if (afNote) afNote.hidden = true;
  }
  if (frames.length) syncAfLayer();
}

/** Takes the frames and the note away: another photo is about to show. */
export function clearAfMarker() {
  if (afNote) afNote.hidden = true;
  if (!afLayer || drawnMarkers === NOTHING_DRAWN) return;
  drawnMarkers = NOTHING_DRAWN;
  afLayer.replaceChildren();
  afLayer.hidden = true;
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
