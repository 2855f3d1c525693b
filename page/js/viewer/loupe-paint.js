// Painting the loupe's canvas from its crop: the picture turned like the stage,
// with the focus frames or, without focus data, a centre cross.

import { drawingSize, loupeClampedCenter } from './loupe-geometry.js';

const FRAME_COLOUR = '#ff4d42';
const FRAME_LINE = 2;
const FRAME_MIN_PX = 10; // image pixels
const CROSS_COLOUR = 'rgba(255,255,255,.75)';
const CROSS_LINE = 1.5;
const CROSS_ARM_PX = 11; // CSS pixels

/** @typedef {import('./loupe-geometry.js').LoupeCrop} LoupeCrop */
/** @typedef {import('./loupe-geometry.js').LoupeView} LoupeView */
/** @typedef {{x: number, y: number, w: number, h: number}} FramePoint */
/** @typedef {{frames: FramePoint[], opacity: number, dpr: number}} LoupeMarks */

/** Strokes the focus frames that reach into the DW × DH drawing frame. */
function strokeFrames(ctx, crop, marks, place, z, DW, DH) {
  ctx.globalAlpha = marks.opacity;
  ctx.strokeStyle = FRAME_COLOUR;
  ctx.lineWidth = FRAME_LINE;
  for (const p of marks.frames) {
    const rw = Math.max(FRAME_MIN_PX, p.w * crop.FW) * z;
    const rh = Math.max(FRAME_MIN_PX, p.h * crop.FH) * z;
    const at = place(p.x * crop.FW, p.y * crop.FH);
    const left = at.x - rw / 2;
    const top = at.y - rh / 2;
    if (left > DW || top > DH || left + rw < 0 || top + rh < 0) continue;
    ctx.strokeRect(left, top, rw, rh);
  }
  ctx.globalAlpha = 1;
}

/** A white cross on the image centre, while that lies within the frame extended by the arm. */
function strokeCross(ctx, crop, marks, place, DW, DH) {
  const arm = CROSS_ARM_PX * marks.dpr;
  const at = place(crop.FW / 2, crop.FH / 2);
  if (at.x < -arm || at.y < -arm || at.x > DW + arm || at.y > DH + arm) return;
  ctx.strokeStyle = CROSS_COLOUR;
  ctx.lineWidth = CROSS_LINE;
  ctx.beginPath();
  ctx.moveTo(at.x - arm, at.y);
  ctx.lineTo(at.x + arm, at.y);
  ctx.moveTo(at.x, at.y - arm);
  ctx.lineTo(at.x, at.y + arm);
  ctx.stroke();
}

/**
 * Paints a W × H canvas black, then the crop as the view shows it, turned by rot degrees clockwise.
 * @param {CanvasRenderingContext2D} ctx
 * @param {LoupeCrop|null} crop
 * @param {LoupeView} view
 * @param {LoupeMarks} marks
 */
export function paintLoupe(ctx, W, H, crop, view, rot, marks) {
  ctx.save();
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, W, H);
  if (crop) {
    const z = view.zoom;
    const { DW, DH } = drawingSize(rot, W, H);
    const c = loupeClampedCenter(view, crop.FW, crop.FH, DW, DH);
    const place = (ix, iy) => ({ x: (ix - c.x) * z + DW / 2, y: (iy - c.y) * z + DH / 2 });
    // Below 100 % smoothed; at 100 % and above each pixel as it is, for judging focus.
    ctx.imageSmoothingEnabled = z < 1;
    ctx.imageSmoothingQuality = 'high';
    if (rot) {
      ctx.translate(W / 2, H / 2);
      ctx.rotate((rot * Math.PI) / 180);
      ctx.translate(-DW / 2, -DH / 2);
    }
    const at = place(crop.sx, crop.sy);
    ctx.drawImage(crop.canvas, at.x, at.y, crop.sw * z, crop.sh * z);
    if (crop.mode === 'af') strokeFrames(ctx, crop, marks, place, z, DW, DH);
    else strokeCross(ctx, crop, marks, place, DW, DH);
  }
  ctx.restore();
}
