// Canon AF arrays: the focus areas of AFInfo (0x0012), AFInfo2 (0x0026) and AFInfo3 (0x003C),
// lists of signed 16-bit values whose layout no field names, so every reading is validated.
//
// AFInfo     [0] n, [1] selected index, [2] mask of points 0..15, [3] [4] frame width, height,
//            [5..] n x (from the centre), [5+n..] n y (up positive), [5+2n..] mask words
// AFInfo2    [0] n, [1] valid, [2] [3] image size, [4] [5] AF image size, [6] [7] area size,
//            [8..] n x, [8+n..] n y, [8+2n..] mask of ceil(n/16) words, then the primary index
// size word  [0] byte length, [1] area mode, [2] n, [3] valid, [4] [5] image size, [6] [7] AF image
//            size, then four arrays (widths, heights, x, y) from [8], the in-focus mask and the
//            selection mask (compacts: m + 1 further words, then the primary index); or [8] [9]
//            area size, [10..] n x, [10+n..] n y, [10+2n..] in-focus mask
// Slots past a valid count below n hold no area. Compacts (models without "EOS") count y
// downwards from the centre.

import { finishAf } from './focus-result.js';

/** @typedef {import('./focus-result.js').FocusPoint} FocusPoint */
/** @typedef {{pts: FocusPoint[], total: number, valid: ?number, fromCentre: boolean}} AfReading y up when fromCentre */

const TAG_AF_INFO = 0x0012;
const TAG_AF_INFO3 = 0x003C;
const CENTRE_MIN = -0.08;
const CENTRE_MAX = 1.08;
const DEFAULT_BOX = 0.045;
const V1_BOX = 0.05;
const MAX_V1_POINTS = 2000;
const MAX_POINTS = 6000;
const AREAS_MIN_POINTS = 100;
const OLD_MIN_POINTS = 3;
const OLD_TRAILER = 16; // values that may follow the SLR four-array body's masks
// Long ÷ short side of the images cameras store; an AFInfo image size of another shape is no image size.
const PHOTO_ASPECTS = [1, 4 / 3, 3 / 2, 5 / 3, 16 / 9];
const ASPECT_TOLERANCE = 0.01;

/**
 * Where a four-array body names its selected points: a selection mask after the in-focus
 * mask (EOS bodies), the primary index after m + 1 further words (compacts' AFInfo2), or
 * nowhere (compacts' AFInfo3).
 * @typedef {'mask' | 'primary' | 'none'} SelectionSource
 */

/** The name of an AF tag in the focus record. */
export function afTagName(tag) {
  if (tag === 0x0012) return 'AFInfo';
  if (tag === 0x0026) return 'AFInfo2';
  return 'AFInfo3';
}

const inFrame = (f) => f >= CENTRE_MIN && f <= CENTRE_MAX;
const clamp = (f, lo, hi) => Math.min(hi, Math.max(lo, f));
const u16 = (value) => value & 0xFFFF;
const maskWords = (n) => Math.ceil(n / 16);
const bitSet = (vals, start, i) => start + (i >> 4) < vals.length && ((vals[start + (i >> 4)] >> (i & 15)) & 1) === 1;

/** A box side: size ÷ frame clamped to lo..hi, or the default when no size is recorded. */
const boxSide = (size, frame, lo, hi) => (size > 0 ? clamp(size / frame, lo, hi) : DEFAULT_BOX);

/** True when the values hold a mask of n bits at start. */
const maskFits = (vals, start, n) => start + maskWords(n) <= vals.length;

/** The slots that hold areas: the first `valid` when the array records fewer valid points than n. */
const slotsOf = (n, valid) => (valid > 0 && valid < n ? valid : n);

const point = (x, y, w, h) => ({ x, y, w, h, focus: false, selected: false });

/** The SLR-era AFInfo layout. */
export function decodeAfV1(vals) {
  const n = vals[0];
  if (!(n >= 1 && n <= MAX_V1_POINTS) || !(vals[3] >= 10) || !(vals[4] >= 10) || vals.length < 5 + 2 * n) return null;
  if (vals[1] >= n) return null; // an index past the points is the valid count of the AFInfo2 layout
  const pts = [];
  for (let i = 0; i < n; i++) {
    const p = point(0.5 + vals[5 + i] / vals[3], 0.5 - vals[5 + n + i] / vals[4], V1_BOX, V1_BOX);
    if (!inFrame(p.x) || !inFrame(p.y)) return null;
    p.selected = vals[1] === i;
    p.focus = (i < 16 && ((vals[2] >> i) & 1) === 1) || bitSet(vals, 5 + 2 * n, i);
    pts.push(p);
  }
  if (n === 1 && !pts[0].focus) pts[0].focus = true;
  return { pts, total: n, valid: null, fromCentre: true };
}

const V2_SPARE_WORDS = 8;

/** The primary point after the mask, or after eight further words where the array holds them (Canon_PowerShot_S230.jpg). */
function primaryIndex(vals, afterMask) {
  if (vals.length === afterMask + V2_SPARE_WORDS + 1) return vals[afterMask + V2_SPARE_WORDS];
  return afterMask < vals.length ? vals[afterMask] : -1;
}

/** True when w × h has the shape of a stored image, or of the AF image afW × afH. */
function hasPhotoShape(w, h, afW, afH) {
  if (!(w > 100 && h > 100)) return false;
  const near = (ratio, to) => Math.abs(ratio / to - 1) < ASPECT_TOLERANCE;
  const aspect = Math.max(w, h) / Math.min(w, h);
  return PHOTO_ASPECTS.some((a) => near(aspect, a)) || (afW > 0 && afH > 0 && near(w / h, afW / afH));
}

/** The classic layout, taken only when its image size [2] × [3] has the shape of a stored image. */
const decodeAfV2Sized = (vals) => (hasPhotoShape(vals[2], vals[3], vals[4], vals[5]) ? decodeAfV2(vals) : null);

/** The classic AFInfo2 layout, whose first value is the point count. */
export function decodeAfV2(vals) {
  const n = vals[0];
  if (!(n >= 1 && n <= MAX_POINTS) || vals.length < 8 + 2 * n) return null;
  const slots = slotsOf(n, vals[1]);
  const frames = [];
  if (vals[4] > 50 && vals[5] > 50) frames.push([vals[4], vals[5], true]);
  if (vals[2] > 100 && vals[3] > 100) frames.push([vals[2], vals[3], false], [vals[2], vals[3], true]);
  for (const [W, H, fromCentre] of frames) {
    const pts = [];
    for (let i = 0; i < slots; i++) {
      const X = vals[8 + i];
      const Y = vals[8 + n + i];
      const p = fromCentre
        ? point(0.5 + X / W, 0.5 - Y / H, boxSide(vals[6], W, 0.015, 0.35), boxSide(vals[7], H, 0.015, 0.35))
        : point(X / W, Y / H, boxSide(vals[6], W, 0.015, 0.35), boxSide(vals[7], H, 0.015, 0.35));
      if (!inFrame(p.x) || !inFrame(p.y)) break;
      p.focus = bitSet(vals, 8 + 2 * n, i);
      pts.push(p);
    }
    if (pts.length < slots) continue;
    const primary = primaryIndex(vals, 8 + 2 * n + maskWords(n));
    const anyFocus = pts.some((p) => p.focus);
    if (primary >= 0 && primary < slots) {
      pts[primary].selected = true;
      if (!anyFocus) pts[primary].focus = true;
    }
    if (n === 1) pts[0].focus = true;
    return { pts, total: n, valid: vals[1], fromCentre };
  }
  return null;
}

/**
 * The selected points of a four-array body of n areas whose in-focus mask starts at focusAt.
 * @param {SelectionSource} source
 * @returns {function(number): boolean}
 */
function selectionOf(vals, n, focusAt, source) {
  const m = maskWords(n);
  if (source === 'mask') {
    const fits = maskFits(vals, focusAt + m, n);
    return (i) => fits && bitSet(vals, focusAt + m, i);
  }
  const at = focusAt + 2 * m + 1;
  const primary = source === 'primary' && at < vals.length ? vals[at] : -1;
  return (i) => i === primary;
}

/**
 * The four-array body of a size-word array with many areas: focus from the in-focus
 * mask, `selected` from the selection; without either, the areas that hold values.
 * @param {SelectionSource} [selection]
 */
export function decodeAfAreas(vals, n, afW, afH, selection = 'mask') {
  const focusAt = 8 + 4 * n;
  const hasFocusMask = maskFits(vals, focusAt, n);
  const selectedAt = selectionOf(vals, n, focusAt, selection);
  const inFocus = (i) => hasFocusMask && bitSet(vals, focusAt, i);
  const isSelected = (i) => hasFocusMask && selectedAt(i);
  const count = slotsOf(n, vals[3]);
  const slots = [];
  for (let i = 0; i < count; i++) if (inFocus(i) || isSelected(i)) slots.push(i);
  const marked = slots.length > 0;
  if (!marked) {
    for (let i = 0; i < count; i++) {
      if (vals[8 + i] || vals[8 + n + i] || vals[8 + 2 * n + i] || vals[8 + 3 * n + i]) slots.push(i);
    }
  }
  const pts = [];
  for (const i of slots) {
    const p = point(0.5 + vals[8 + 2 * n + i] / afW, 0.5 - vals[8 + 3 * n + i] / afH,
      boxSide(u16(vals[8 + i]), afW, 0.03, 0.6), boxSide(u16(vals[8 + n + i]), afH, 0.03, 0.6));
    if (!inFrame(p.x) || !inFrame(p.y)) continue;
    p.focus = marked ? inFocus(i) : true;
    p.selected = isSelected(i);
    pts.push(p);
  }
  return pts.length > 0 ? { pts, total: n, valid: null, fromCentre: true } : null;
}

/** True when the value count fits the SLR four-array body of n areas. */
const fitsOldShape = (vals, n) => n >= OLD_MIN_POINTS
  && vals.length >= 8 + 4 * n + 1 && vals.length <= 8 + 4 * n + 2 * maskWords(n) + OLD_TRAILER;

/**
 * The SLR four-array body of a size-word array; an array without a point in focus
 * comes back with its points unflagged, so nothing is drawn.
 * @param {SelectionSource} [selection]
 */
export function decodeAfOld(vals, n, afW, afH, selection = 'mask') {
  if (!fitsOldShape(vals, n)) return null;
  const focusAt = 8 + 4 * n;
  if (!maskFits(vals, focusAt, n)) return null;
  const isSelected = selectionOf(vals, n, focusAt, selection);
  const slots = slotsOf(n, vals[3]);
  const pts = [];
  for (let i = 0; i < slots; i++) {
    const w = u16(vals[8 + i]);
    const h = u16(vals[8 + n + i]);
    if (w === 0 || h === 0) continue; // a slot without a size holds no area (PowerShots fill one of nine)
    const p = point(0.5 + vals[8 + 2 * n + i] / afW, 0.5 - vals[8 + 3 * n + i] / afH,
      clamp(w / afW, 0.015, 0.35), clamp(h / afH, 0.015, 0.35));
    if (!inFrame(p.x) || !inFrame(p.y)) return null;
    p.focus = bitSet(vals, focusAt, i);
    p.selected = isSelected(i);
    pts.push(p);
  }
  return pts.length > 0 ? { pts, total: n, valid: null, fromCentre: true } : null;
}

/** The zones whose bit is set in the mask at start, or none when the mask does not fit. */
function maskZones(vals, start, n) {
  if (!maskFits(vals, start, n)) return [];
  const zones = [];
  for (let z = 0; z < n; z++) if (bitSet(vals, start, z)) zones.push(z);
  return zones;
}

/** Columns × rows = n whose shape is nearest to the AF image's. */
function gridShape(n, afW, afH) {
  const aspect = afW / afH;
  let best = null;
  for (let d = 1; d * d <= n; d++) {
    if (n % d !== 0) continue;
    for (const [cols, rows] of [[d, n / d], [n / d, d]]) {
      const miss = Math.abs(cols / rows - aspect);
      if (!best || miss < best.miss) best = { cols, rows, miss };
    }
  }
  return best;
}

/** The zones of a whole-area grid named only by the mask. */
function gridPoints(zones, n, afW, afH) {
  const { cols, rows } = gridShape(n, afW, afH);
  return zones.map((z) => ({
    x: ((z % cols) + 0.5) / cols, y: (Math.floor(z / cols) + 0.5) / rows, w: 1 / cols, h: 1 / rows,
    focus: true, selected: false,
  }));
}

/** The coordinate body: area size at [8] [9], the points of the first `slots` of n from [10]. */
function coordinatePoints(vals, n, slots, afW, afH) {
  const w = boxSide(vals[8], afW, 0.015, 0.35);
  const h = boxSide(vals[9], afH, 0.015, 0.35);
  for (const fromCentre of [true, false]) {
    const pts = [];
    for (let j = 0; j < slots; j++) {
      const X = vals[10 + j];
      const Y = vals[10 + n + j];
      const p = fromCentre ? point(0.5 + X / afW, 0.5 - Y / afH, w, h) : point(X / afW, Y / afH, w, h);
      if (!inFrame(p.x) || !inFrame(p.y)) break;
      pts.push(p);
    }
    if (pts.length === slots) return { pts, fromCentre };
  }
  return null;
}

/**
 * The size-word layout, whose first value is the array's byte length.
 * @param {SelectionSource} [selection]
 */
export function decodeAfV3(vals, selection = 'mask') {
  const n = vals[2];
  if (vals.length < 10 || u16(vals[0]) !== 2 * vals.length || !(n >= 1 && n <= MAX_POINTS)) return null;
  if (!(vals[4] > 100 && vals[5] > 100 && vals[6] > 50 && vals[7] > 50)) return null;
  const afW = vals[6];
  const afH = vals[7];
  const valid = vals[3];
  if (n >= AREAS_MIN_POINTS && vals.length >= 8 + 4 * n) {
    const areas = decodeAfAreas(vals, n, afW, afH, selection);
    if (areas) return { ...areas, valid };
  }
  if (n < AREAS_MIN_POINTS && fitsOldShape(vals, n)) {
    const old = decodeAfOld(vals, n, afW, afH, selection);
    return old && { ...old, valid };
  }
  if (vals.length < 10 + 2 * n) return null;
  const fs = 10 + 2 * n;
  let alive = false;
  for (let i = 0; i < 2 * n && !alive; i++) alive = vals[10 + i] !== 0;
  if (!alive || n >= AREAS_MIN_POINTS) {
    let zones = maskZones(vals, fs, n);
    if (zones.length === 0 && !alive) zones = [10 + n, 10].map((s) => maskZones(vals, s, n)).find((z) => z.length > 0) || [];
    if (zones.length > 0) return { pts: gridPoints(zones, n, afW, afH), total: n, valid, fromCentre: false };
    if (!alive) return valid === 0 ? { pts: [], total: n, valid: 0, fromCentre: false } : null;
  }
  const coords = coordinatePoints(vals, n, slotsOf(n, valid), afW, afH);
  if (!coords) return null;
  const { pts, fromCentre } = coords;
  for (const z of maskZones(vals, fs, n)) if (z < pts.length) pts[z].focus = true;
  if (n === 1) pts[0].focus = true;
  return { pts, total: n, valid, fromCentre };
}

/**
 * The focus result of a Canon AF array, or null when no layout reads. AFInfo is read with
 * the classic layout when its image size confirms it, then with the SLR-era layout, then
 * with the classic layout unconfirmed.
 * @param {number[]} vals signed 16-bit values
 * @param {number} tag 0x0012, 0x0026 or 0x003C
 * @param {number} orientation EXIF orientation
 * @param {boolean} [compact] the array of a model without "EOS" in its name: y from the
 *   centre downwards, the primary index in place of a selection mask
 */
export function decodeAfAny(vals, tag, orientation, compact = false) {
  /** @type {SelectionSource} */
  const selection = !compact ? 'mask' : tag === TAG_AF_INFO3 ? 'none' : 'primary';
  /** @type {Array<function(number[], SelectionSource): ?AfReading>} */
  const decoders = tag === TAG_AF_INFO ? [decodeAfV2Sized, decodeAfV1, decodeAfV2] : [decodeAfV2, decodeAfV1];
  if (tag !== TAG_AF_INFO && u16(vals[0]) === 2 * vals.length) decoders.unshift(decodeAfV3);
  for (const decode of decoders) {
    const r = decode(vals, selection);
    if (!r) continue;
    if (compact && r.fromCentre) for (const p of r.pts) p.y = 1 - p.y;
    const info = { tag: afTagName(tag), num: r.total, valid: r.valid, hasCoords: true };
    return finishAf({ pts: r.pts, total: r.total, valid: r.valid, info }, orientation);
  }
  return null;
}
