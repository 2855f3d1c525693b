// Zoom, pan and rotation maths over known sizes; no DOM.

export const FIT_BAND_LO = 0.999; // zoom values inside the band count as fit
export const FIT_BAND_HI = 1.001;
const WHEEL_RATE = 0.0016; // zoom factor per wheel pixel: e^(-dy * rate)
const WHEEL_LINE_PX = 16;
const WHEEL_MIN_REL = 0.2; // 20 % of fit
const WHEEL_MAX_ABS = 4; // 400 % of full resolution
const WHEEL_MAX_MIN_REL = 1.5; // the upper limit is never below 1.5 x fit

export const isFitZoom = (s) => s >= FIT_BAND_LO && s <= FIT_BAND_HI;
export const isTurned = (deg) => deg === 90 || deg === 270;

/**
 * Pan that puts image fraction (fx, fy) at stage point (sx, sy) at zoom s,
 * for an image of layout size w x h turned by rot degrees.
 */
export function panForPoint(rot, s, fx, fy, sx, sy, w, h) {
  if (rot === 90) return { x: sx - (1 - fy) * h * s, y: sy - fx * w * s };
  if (rot === 180) return { x: sx - (1 - fx) * w * s, y: sy - (1 - fy) * h * s };
  if (rot === 270) return { x: sx - fy * h * s, y: sy - (1 - fx) * w * s };
  return { x: sx - fx * w * s, y: sy - fy * h * s };
}

/** Image fraction at offset (dx, dy) from the apparent top-left corner; the inverse of panForPoint. */
export function fractionsAt(rot, s, dx, dy, w, h) {
  if (rot === 90) return { fx: dy / (w * s), fy: 1 - dx / (h * s) };
  if (rot === 180) return { fx: 1 - dx / (w * s), fy: 1 - dy / (h * s) };
  if (rot === 270) return { fx: 1 - dy / (w * s), fy: dx / (h * s) };
  return { fx: dx / (w * s), fy: dy / (h * s) };
}

/** CSS transform placing the turned, scaled image's apparent top-left corner at (px, py). */
export function zoomTransform(rot, s, px, py, box) {
  let x = px - box.left;
  let y = py - box.top;
  if (rot === 90) x += box.h * s;
  if (rot === 180) { x += box.w * s; y += box.h * s; }
  if (rot === 270) y += box.w * s;
  return `translate(${x}px, ${y}px) scale(${s})${rot ? ` rotate(${rot}deg)` : ''}`;
}

/** Pan on one axis: centred when the image is smaller than the stage, else covering it. */
export function clampAxis(pan, size, stageSize) {
  if (size <= stageSize) return (stageSize - size) / 2;
  return Math.min(0, Math.max(stageSize - size, pan));
}

/** A wheel delta in pixels (deltaMode 1 = lines, 2 = pages). */
export function wheelPixels(deltaY, deltaMode, stageH) {
  if (deltaMode === 1) return deltaY * WHEEL_LINE_PX;
  if (deltaMode === 2) return deltaY * stageH;
  return deltaY;
}

/**
 * Zoom after a wheel step of dy pixels from s: within 20 % of fit and 400 %
 * of full size (at least 1.5 x fit); exactly 1 when the step crosses fit.
 */
export function wheelZoom(s, dy, fitAbs) {
  const max = Math.max(WHEEL_MAX_MIN_REL, WHEEL_MAX_ABS / fitAbs);
  const ns = Math.min(max, Math.max(WHEEL_MIN_REL, s * Math.exp(-dy * WHEEL_RATE)));
  if ((s > 1 && ns <= FIT_BAND_HI) || (s < 1 && ns >= FIT_BAND_LO)) return 1;
  return ns;
}
