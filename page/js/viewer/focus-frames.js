// The focus frames a photo's focus points are drawn as, and their centre; no DOM.

export const AF_AGGREGATE_THRESHOLD = 20;

/** The frames to draw for a photo: its display points, or one bounding frame for many; null without any. */
export function afDisplayPoints(it) {
  const display = it && it.af && it.af.display;
  if (!display || !display.length) return null;
  if (display.length <= AF_AGGREGATE_THRESHOLD) return { pts: display, aggregated: false, count: display.length };
  let x0 = 1;
  let y0 = 1;
  let x1 = 0;
  let y1 = 0;
  for (const p of display) {
    x0 = Math.min(x0, p.x - p.w / 2);
    y0 = Math.min(y0, p.y - p.h / 2);
    x1 = Math.max(x1, p.x + p.w / 2);
    y1 = Math.max(y1, p.y + p.h / 2);
  }
  x0 = Math.max(0, x0);
  y0 = Math.max(0, y0);
  x1 = Math.min(1, x1);
  y1 = Math.min(1, y1);
  const frame = { x: (x0 + x1) / 2, y: (y0 + y1) / 2, w: Math.max(0.01, x1 - x0), h: Math.max(0.01, y1 - y0),
    focus: true, selected: false, aggregated: true };
  return { pts: [frame], aggregated: true, count: display.length };
}

/** Centre of the focused points (all points when none is focused), or of the bounding frame; null without points. */
export function afFocusCenter(it) {
  const set = afDisplayPoints(it);
  if (!set) return null;
  if (set.aggregated) return { cx: set.pts[0].x, cy: set.pts[0].y, aggregated: true };
  const focused = set.pts.filter((p) => p.focus);
  const pts = focused.length ? focused : set.pts;
  const mean = (f) => pts.reduce((sum, p) => sum + f(p), 0) / pts.length;
  return { cx: mean((p) => p.x), cy: mean((p) => p.y), aggregated: false };
}
