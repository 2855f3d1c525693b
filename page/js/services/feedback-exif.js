// The feedback report's lines about the current photo's metadata and focus data.

import { current } from '../library/view-list.js';
import { fmtDate, fmtExp } from '../metadata/display-lines.js';
import { cachedJpegMetadata } from '../metadata/read.js';

const NONE = '—';
const MAX_POINTS = 60;
const MAX_TAGS = 200;

const missing = (x) => x === null || x === undefined || x === '';
const isNumber = (x) => typeof x === 'number' && Number.isFinite(x);

/** A value as text: trailing NULs removed and trimmed; "—" when missing or nothing is left. */
function exifValue(x) {
  if (missing(x)) return NONE;
  const s = String(x).replace(/\0+$/, '').trim();
  return s === '' ? NONE : s;
}

/** The first of the values that gives a text, else "—". */
function firstOf(...values) {
  for (const x of values) if (exifValue(x) !== NONE) return exifValue(x);
  return NONE;
}

/** " …他N件" for the entries beyond the first max, else "". */
const restCount = (count, max) => (count > max ? ` …他${count - max}件` : '');

function pointText(p) {
  const n = (x) => (isNumber(x) ? x.toFixed(4) : exifValue(x));
  return `(${n(p.x)},${n(p.y)},${n(p.w)}x${n(p.h)}${p.focus ? ',focus' : ''}${p.selected ? ',selected' : ''})`;
}

function tagText(t) {
  const hex = isNumber(t.tag) ? t.tag.toString(16).padStart(4, '0') : exifValue(t.tag);
  return `0x${hex}(type${t.type},count${t.count})`;
}

/** The focus verdict: points, a note, a format without coordinates, or what the maker note says. */
function focusVerdict(ex, ai, af) {
  const points = af && Array.isArray(af.display) ? af.display.length : 0;
  if (points > 0) return `合焦エリア${points}件`;
  if (ai && ai.note) return `AF情報あり・座標なし（${ai.note}）`;
  if (ai && !ai.hasCoords) return 'AF情報あり・未対応形式';
  if (af || ai) return 'AF情報あり・合焦点なし（MF撮影など）';
  if (ex.makerNote) return 'MakerNoteあり・AF情報なし';
  return '情報なし（MakerNoteなし）';
}

function focusLines(ex, ai, af) {
  const lines = [`ピント位置の判定: ${focusVerdict(ex, ai, af)}`];
  if (ai) {
    lines.push(`AF関連タグ: tag=${exifValue(ai.tag)} num=${exifValue(ai.num)} valid=${exifValue(ai.valid)} hasCoords=${ai.hasCoords ? 'true' : 'false'}` +
      `${ai.note ? ` note=${ai.note}` : ''}${ai.maker ? ` maker=${ai.maker}` : ''}`);
  }
  if (af) {
    const points = Array.isArray(af.display) ? af.display : [];
    lines.push(`合焦エリア数: ${points.length}（total=${exifValue(af.total)} valid=${exifValue(af.valid)}）`);
    if (points.length > 0) {
      lines.push(`AFエリア座標(x,y,w,h): ${points.slice(0, MAX_POINTS).map(pointText).join(' ')}${restCount(points.length, MAX_POINTS)}`);
    }
  }
  return lines;
}

function makerNoteLines(ex) {
  const lines = [];
  if (Array.isArray(ex.pentaxAfCode) && ex.pentaxAfCode.length > 0) lines.push(`測距点コード: (${ex.pentaxAfCode.join(', ')})`);
  if (ex.sonyAf) lines.push(`Sony AF: ${JSON.stringify(ex.sonyAf)}`);
  if (Array.isArray(ex.mnTags) && ex.mnTags.length > 0) {
    lines.push(`MakerNoteタグ一覧: ${ex.mnTags.slice(0, MAX_TAGS).map(tagText).join(' ')}${restCount(ex.mnTags.length, MAX_TAGS)}`);
  }
  return lines;
}

function shootingLines(ex) {
  const lines = [`焦点距離: ${isNumber(ex.focal) ? `${ex.focal.toFixed(1)}mm` : NONE}`];
  if (!missing(ex.focal35)) lines.push(`35mm換算: ${ex.focal35}mm`);
  lines.push(
    `F値: ${isNumber(ex.fnumber) ? `F${ex.fnumber.toFixed(1)}` : NONE}`,
    `シャッター速度: ${missing(ex.exposure) ? NONE : fmtExp(ex.exposure) || String(ex.exposure)}`,
    `ISO: ${exifValue(ex.iso)}`,
    `撮影日時: ${exifValue(fmtDate(ex.datetime) || ex.datetime)}`,
    `画像サイズ: ${!missing(ex.px) && !missing(ex.py) ? `${ex.px} x ${ex.py} px` : NONE}`,
    `向き（Orientation）: ${exifValue(ex.orientation)}`,
  );
  return lines;
}

/** @returns {string[]} the lines about the current photo, GPS position and serial numbers left out */
export function feedbackExifLines() {
  const lines = ['【表示中写真のEXIF】', 'GPS座標と機材シリアル番号は含みません'];
  const cur = current();
  if (!cur) return [...lines, '写真未選択のためEXIFなし'];
  const ex = cur._ex || (cur.jpg ? cachedJpegMetadata(cur.jpg) : null);
  if (!ex) return [...lines, 'EXIF未読み込み'];
  const ai = cur.afInfo || ex.afInfo || null;
  const af = cur.af || ex.af || null;
  const size = isNumber(ex.mnSize) ? `（${ex.mnSize} bytes）` : '';
  return [
    ...lines,
    `メーカー: ${exifValue(ex.make)}`,
    `機種: ${exifValue(ex.model)}`,
    `レンズ: ${firstOf(ex.lens, ex.mnLens)}`,
    ...shootingLines(ex),
    `MakerNote: ${ex.makerNote ? `あり${size}` : 'なし'}`,
    ...focusLines(ex, ai, af),
    ...makerNoteLines(ex),
  ];
}
