// The EXIF overlay, the EXIF table and the summary line.

import { getSetting, setSetting, takeSetting } from '../core/settings-store.js';
import { $, overlay } from '../core/dom.js';
import { escapeHtml } from '../core/format.js';
import { setTrText } from '../i18n/page-text.js';
import { AF_AGGREGATE_THRESHOLD } from './focus-frames.js';

/** @typedef {import('../metadata/display-lines.js').ExifDisplayLines} ExifDisplayLines */


const NO_VALUE = '—';
const SUMMARY_JOIN = '　・　';

const fileNameLine = (item) => `<div class="fname">${escapeHtml(item.displayName)}</div>`;
const row = (html, cls = 'row') => `<div class="${cls}">${html}</div>`;
const bold = (text) => `<b>${escapeHtml(text)}</b>`;
const displayCount = (item) => (item.af && Array.isArray(item.af.display) ? item.af.display.length : 0);

/** The overlay's focus row, or null. */
function focusRow(item) {
  const n = displayCount(item);
  if (n) {
    const many = n > AF_AGGREGATE_THRESHOLD ? escapeHtml('（枠が多いため1枠に集約表示）') : '';
    return `${escapeHtml('◎ ピント位置 ')}${bold(`合焦エリア${n}件`)}${many}`;
  }
  const info = item.afInfo;
  if (!info || info.hasCoords) return null;
  if (info.note === 'code') return escapeHtml('◎ 測距点コードのみ（座標表示なし）');
  if (info.note === 'unsupported') return escapeHtml('◎ ピント位置は未対応のメーカーです');
  if (info.note === 'nodata') return escapeHtml('◎ AF情報あり（この撮影では座標の記録なし）');
  return escapeHtml('◎ AF情報あり（座標は未対応形式）');
}

/** The table's focus cell. */
function focusCell(item) {
  const n = displayCount(item);
  if (n) return `AF情報あり・合焦エリア${n}件（◎マークで表示）`;
  const info = item.afInfo;
  if (info && info.note === 'code') return '測距点はグリッド位置コードのみのため、座標表示は未対応です（コードは下の「測距点コード」行）';
  if (info && info.note === 'unsupported') return 'このメーカーのピント位置表示は現在未対応です（座標を推測表示しません）';
  if (info && info.note === 'nodata') return 'AF情報はありますが、この撮影ではピント位置の座標が記録されていませんでした';
  if (info && !info.hasCoords && info.num != null) {
    const valid = info.valid != null ? `・有効${info.valid}点` : '';
    return `AF情報はありますが未対応形式です（${info.tag}・測距点${info.num}点${valid}）— 座標を復元できませんでした`;
  }
  if (info && !info.hasCoords) return `AFタグはありますが読み取れませんでした（${info.tag}）`;
  if (item.af || info) return 'AF情報あり・合焦点なし（MF撮影など）';
  if (item.makerNote) return 'MakerNoteはありますが、AF情報が見つかりませんでした';
  return '情報なし（MakerNoteなし）';
}

/** The rows of the maker's own AF fields, placed right after the focus row. */
function makerRows(ex) {
  /** @type {Array<[string, string]>} */
  const rows = [];
  const codes = ex && ex.pentaxAfCode;
  if (Array.isArray(codes) && codes.length) {
    rows.push(['測距点コード', `(${codes.join(', ')}) ※グリッド位置コードのため座標では表示できません`]);
  }
  const sony = ex && ex.sonyAf;
  if (sony) {
    for (const [label, field] of [['フォーカスモード', 'focusMode'], ['AFエリア', 'afArea'], ['AFトラッキング', 'afTracking']]) {
      if (sony[field] != null && sony[field] !== '') rows.push([label, String(sony[field])]);
    }
  }
  return rows;
}

/** @returns {Array<[string, string]>} label, value */
export function exifTableRows(item, /** @type {ExifDisplayLines} */ lines) {
  /** @type {Array<[string, string]>} */
  const rows = [
    ['ファイル名', item.displayName],
    ['撮影日時', lines.datetime || NO_VALUE],
    ['カメラ', lines.cam || NO_VALUE],
    ['レンズ', lines.lens || NO_VALUE],
    ['撮影設定', lines.shoot || NO_VALUE],
  ];
  if (lines.photographer) rows.push(['撮影者', lines.photographer]);
  if (lines.copyright) rows.push(['著作権', lines.copyright]);
  rows.push(['ピント位置', focusCell(item)], ...makerRows(item._ex));
  rows.push(
    ['MakerNote', item.makerNote ? 'あり' : 'なし（現像・書き出しで削除された可能性あり）'],
    ['画像サイズ', lines.dims || NO_VALUE],
    ['ファイル', lines.sizes || NO_VALUE],
    ['ペア', item.raws.length ? `RAWあり：${item.raws.map((r) => r.name).join(', ')}` : 'JPGのみ'],
    ['GPS', lines.gps || 'なし'],
  );
  return rows;
}

function setTable(rows) {
  const table = $('exifTable');
  if (table) table.innerHTML = rows.map(([label, value]) => `<tr><th>${escapeHtml(label)}</th><td>${escapeHtml(value)}</td></tr>`).join('');
}

function setSummary(text) {
  const el = $('curMeta');
  if (el) setTrText(el, text);
}

/** Puts the overlay, the EXIF table and the summary line into their loading state. */
export function showExifLoading(item) {
  if (overlay) {
    overlay.innerHTML = fileNameLine(item) + row(escapeHtml('EXIF読み込み中…'));
    overlay.hidden = !getSetting('overlayOn');
  }
  setTable([['情報', '読み込み中…']]);
  setSummary('読み込み中…');
}

function overlayRows(item, /** @type {ExifDisplayLines} */ lines) {
  const rows = [];
  if (lines.datetime) rows.push(row(escapeHtml(lines.datetime)));
  if (lines.cam) rows.push(row(bold(lines.cam)));
  if (lines.lens) rows.push(row(`${escapeHtml('レンズ ')}${bold(lines.lens)}`));
  if (lines.shoot) rows.push(row(bold(lines.shoot)));
  const focus = focusRow(item);
  if (focus) rows.push(row(focus));
  if (lines.dims) rows.push(row(escapeHtml(`${lines.dims} ・ ${lines.sizes || ''}`)));
  if (lines.gps) rows.push(row(escapeHtml(lines.gps), 'row gps'));
  if (!rows.length) rows.push(row(escapeHtml(`EXIFなし（ファイル情報のみ） ・ ${lines.sizes || ''}`)));
  return rows;
}

/** Fills the overlay, the EXIF table and the summary line from the display lines. */
export function showExifLines(item, /** @type {ExifDisplayLines} */ lines) {
  if (overlay) overlay.innerHTML = fileNameLine(item) + overlayRows(item, lines).join('');
  setTable(exifTableRows(item, lines));
  const summary = [lines.datetime, lines.cam, lines.shoot, lines.dims].filter(Boolean);
  setSummary(summary.length ? summary.join(SUMMARY_JOIN) : lines.sizes || '');
}

/** Shows or hides the overlay and marks its button as overlayOn says. */
export function syncOverlay() {
  if (overlay) overlay.hidden = !getSetting('overlayOn');
  const btn = $('btnOverlay');
  if (btn) btn.classList.toggle('active', getSetting('overlayOn'));
}

/** Switches the EXIF overlay on or off. */
export function toggleOverlay() {
  setSetting('overlayOn', !getSetting('overlayOn'));
  syncOverlay();
}

export function setOverlayOn(on) {
  takeSetting('overlayOn', on);
  syncOverlay();
}
