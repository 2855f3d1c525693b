// Focus results: decoded points turned into fractions of the upright image.

/**
 * One focus area; centre and size as fractions of the image.
 * @typedef {{x: number, y: number, w: number, h: number, focus: boolean, selected: boolean, aggregated?: boolean}} FocusPoint
 * @typedef {{tag: string, num: ?number, valid: ?number, hasCoords: boolean, note?: string, maker?: string}} AfInfo
 * @typedef {{pts: FocusPoint[], total: number, valid: ?number, info: AfInfo}} AfDecodeResult
 * @typedef {{display: FocusPoint[], total: ?number, valid: ?number, info: AfInfo}} FocusResult
 */

const DISPLAY_MIN = -0.02;
const DISPLAY_MAX = 1.02;

/** The stored-frame centre (x, y) in the displayed frame of an EXIF orientation, and whether w and h swap. */
function orient(x, y, orientation) {
  switch (orientation) {
    case 2: return [1 - x, y, false];
    case 3: return [1 - x, 1 - y, false];
    case 4: return [x, 1 - y, false];
    case 5: return [y, x, true];
    case 6: return [1 - y, x, true];
    case 7: return [1 - y, 1 - x, true];
    case 8: return [y, 1 - x, true];
    default: return [x, y, false];
  }
}

const inDisplay = (v) => v >= DISPLAY_MIN && v <= DISPLAY_MAX;

/**
 * Turns the points of r (in place) into the displayed orientation and keeps the
 * focused or selected ones whose centre lies on the image.
 * @param {AfDecodeResult} r
 * @param {number} orientation EXIF orientation, 1 when missing
 * @returns {FocusResult}
 */
export function finishAf(r, orientation) {
  for (const p of r.pts) {
    const [x, y, swap] = orient(p.x, p.y, orientation);
    p.x = x;
    p.y = y;
    if (swap) [p.w, p.h] = [p.h, p.w];
  }
  const display = r.pts.filter((p) => (p.focus || p.selected) && inDisplay(p.x) && inDisplay(p.y));
  return { display, total: r.total, valid: r.valid, info: r.info };
}

/** The "nodata" record of a maker's focus tag. */
export function noDataInfo(tag, maker) {
  return { tag, num: null, valid: null, hasCoords: false, note: 'nodata', maker };
}

/** True for a usable image side in pixels: a finite number above 0. */
export const isPixelSize = (n) => typeof n === 'number' && Number.isFinite(n) && n > 0;
