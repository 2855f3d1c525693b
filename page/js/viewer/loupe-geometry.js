// The loupe's geometry over known sizes; no DOM. Everything is in full-image
// pixels of the display orientation (the frame of the focus points); at zoom z
// one image pixel covers z canvas pixels.

import { LOUPE_ZOOM_MAX, LOUPE_ZOOM_MIN } from '../core/settings-store.js';
import { isTurned } from './zoom-math.js';

export { LOUPE_ZOOM_MAX, LOUPE_ZOOM_MIN };
const COVER_TOLERANCE_PX = 2;
const COVER_SCALE_SHARE = 0.95; // a crop decoded at least this share of the needed scale still serves
const WHEEL_RATE = 0.0016; // zoom factor per wheel pixel: e^(-dy * rate)
const WHEEL_LINE_PX = 33;

/** @typedef {{key: string|null, zoom: number, cx: number, cy: number, touched: boolean}} LoupeView */
/** @typedef {{sx: number, sy: number, sw: number, sh: number}} LoupeRect */
/**
 * @typedef {{key: string, W: number, H: number, mode: 'af'|'center', canvas: HTMLCanvasElement,
 *   FW: number, FH: number, sx: number, sy: number, sw: number, sh: number, scale: number}} LoupeCrop
 */

export const clampLoupeZoom = (z) => Math.min(LOUPE_ZOOM_MAX, Math.max(LOUPE_ZOOM_MIN, z));

/** The drawing frame: the canvas with width and height exchanged for a quarter turn. */
export function drawingSize(rot, W, H) {
  return isTurned(rot) ? { DW: H, DH: W } : { DW: W, DH: H };
}

/** One axis of the view centre: the image's middle when it is smaller than the view, else kept off the edges. */
function clampAxis(at, full, half) {
  if (full <= 2 * half) return full / 2;
  return Math.min(full - half, Math.max(half, at));
}

/**
 * The view centre in image pixels for an image of FW × FH in a frame of W × H.
 * @param {LoupeView} view
 */
export function loupeClampedCenter(view, FW, FH, W, H) {
  const z = view.zoom;
  return { x: clampAxis(view.cx * FW, FW, W / (2 * z)), y: clampAxis(view.cy * FH, FH, H / (2 * z)) };
}

/** One axis of the decoded rectangle: about extent long around centre, in whole pixels inside 0 .. full. */
function regionAxis(centre, extent, full) {
  const size = Math.max(1, Math.min(full, Math.round(extent)));
  const start = Math.round(Math.min(Math.max(0, full - extent), Math.max(0, centre - extent / 2)));
  // Both rounded up at an exact half would end one pixel past the edge.
  return { start: Math.max(0, Math.min(start, full - size)), size };
}

/**
 * The rectangle to decode: twice the visible extent on each axis (small pans need no new decode),
 * around the clamped centre and inside the image, in whole pixels.
 * @param {LoupeView} view
 * @returns {LoupeRect}
 */
export function loupeRegionRect(view, FW, FH, W, H) {
  const z = view.zoom;
  const c = loupeClampedCenter(view, FW, FH, W, H);
  const x = regionAxis(c.x, Math.min(FW, (2 * W) / z), FW);
  const y = regionAxis(c.y, Math.min(FH, (2 * H) / z), FH);
  return { sx: x.start, sy: y.start, sw: x.size, sh: y.size };
}

/**
 * Whether the crop, of photo key, holds everything the view shows in a frame of W × H, at enough resolution.
 * @param {LoupeCrop|null} crop
 * @param {LoupeView} view
 */
export function loupeCropCovers(crop, key, view, W, H) {
  if (!crop || crop.key !== key) return false;
  const z = view.zoom;
  if (crop.scale < COVER_SCALE_SHARE * Math.min(1, z)) return false;
  const c = loupeClampedCenter(view, crop.FW, crop.FH, W, H);
  const inside = (centre, visible, full, start, size) => {
    const from = Math.max(0, centre - visible / 2);
    const to = Math.min(full, centre + visible / 2);
    return from >= start - COVER_TOLERANCE_PX && to <= start + size + COVER_TOLERANCE_PX;
  };
  return inside(c.x, W / z, crop.FW, crop.sx, crop.sw) && inside(c.y, H / z, crop.FH, crop.sy, crop.sh);
}

/** A movement on screen as a movement in the drawing frame, which is turned by rot clockwise. */
export function screenToDrawing(rot, dx, dy) {
  if (rot === 90) return { x: dy, y: -dx };
  if (rot === 180) return { x: -dx, y: -dy };
  if (rot === 270) return { x: -dy, y: dx };
  return { x: dx, y: dy };
}

/** A canvas point (px, py) of a W × H canvas in the drawing frame. */
export function canvasToDrawing(rot, px, py, W, H) {
  const { DW, DH } = drawingSize(rot, W, H);
  const d = screenToDrawing(rot, px - W / 2, py - H / 2);
  return { x: DW / 2 + d.x, y: DH / 2 + d.y };
}

/**
 * The view centre (fractions) after the picture is dragged by (ddx, ddy) drawing pixels; it moves with
 * the pointer, starting from the clamped centre so a drag back from an edge acts at once.
 * @param {LoupeView} view
 */
export function pannedCentre(view, FW, FH, DW, DH, ddx, ddy) {
  const c = loupeClampedCenter(view, FW, FH, DW, DH);
  return { cx: (c.x - ddx / view.zoom) / FW, cy: (c.y - ddy / view.zoom) / FH };
}

/**
 * The view centre (fractions) at zoom z2 that keeps the image point under drawing point p where it is.
 * @param {LoupeView} view
 * @param {{x: number, y: number}} p
 */
export function zoomedCentre(view, FW, FH, DW, DH, p, z2) {
  const c = loupeClampedCenter(view, FW, FH, DW, DH);
  const ix = c.x + (p.x - DW / 2) / view.zoom;
  const iy = c.y + (p.y - DH / 2) / view.zoom;
  return { cx: (ix - (p.x - DW / 2) / z2) / FW, cy: (iy - (p.y - DH / 2) / z2) / FH };
}

/** The zoom after a wheel step from z (deltaMode 1 counts lines), within the loupe's limits. */
export function wheelZoomStep(z, deltaY, deltaMode) {
  const dy = deltaMode === 1 ? deltaY * WHEEL_LINE_PX : deltaY;
  return clampLoupeZoom(z * Math.exp(-dy * WHEEL_RATE));
}
