'use strict';
// The loupe canvas's pixels, read in the page, and the checks the browser and
// desktop tests make on them.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');

// A function body run in the page: the canvas size and its RGB bytes in Base64.
const READ_LOUPE = `
  const c = document.getElementById('loupeCanvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return { W: c.width, H: c.height, rgb: btoa(s) };`;

/** @typedef {{W: number, H: number, rgb: Buffer}} Shot */

/** The loupe's pixels through a runner of function bodies (WebDriver's execute, or a Playwright page). */
async function readLoupe(runner) {
  const got = typeof runner.evaluate === 'function'
    ? await runner.evaluate(`(() => {${READ_LOUPE}})()`)
    : await runner.execute(READ_LOUPE);
  return { W: got.W, H: got.H, rgb: Buffer.from(got.rgb, 'base64') };
}

/** ImageMagick's cut of w × h pixels at (x, y) of the file, upright, as RGB bytes. */
function cutOf(file, x, y, w, h) {
  return execFileSync('convert', [file, '-auto-orient', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'],
    { maxBuffer: 64 << 20 });
}

/** Mean difference per channel between the shot and the cut at offset (ox, oy) inside it (cut width cw). */
function meanDifference(shot, cut, cw, ox, oy) {
  let sum = 0;
  for (let y = 0; y < shot.H; y += 1) {
    for (let x = 0; x < shot.W; x += 1) {
      const a = (y * shot.W + x) * 3;
      const b = ((y + oy) * cw + x + ox) * 3;
      for (let k = 0; k < 3; k += 1) sum += Math.abs(shot.rgb[a + k] - cut[b + k]);
    }
  }
  return sum / (shot.W * shot.H * 3);
}

/**
 * At 100 % with the view centred on image point (fx, fy), the shot is the file's rectangle around
 * it (an odd canvas side leaves the half pixel to the engine), and clearly not the one 3 px over.
 */
function loupeMatchesCut(shot, file, [fx, fy], tolerance) {
  const margin = 4;
  const x0 = fx - Math.floor(shot.W / 2);
  const y0 = fy - Math.floor(shot.H / 2);
  const cw = shot.W + 2 * margin;
  const cut = cutOf(file, x0 - margin, y0 - margin, cw, shot.H + 2 * margin);
  const at = (dx, dy) => meanDifference(shot, cut, cw, margin + dx, margin + dy);
  const near = [];
  for (const dy of shot.H % 2 ? [-1, 0] : [0]) for (const dx of shot.W % 2 ? [-1, 0] : [0]) near.push(at(dx, dy));
  const best = Math.min(...near);
  assert.ok(best < tolerance, `the loupe against ImageMagick's cut: mean difference ${best}`);
  const shifted = at(3, 0);
  assert.ok(shifted > best + 3, `a cut 3 px over differs more: ${shifted} against ${best}`);
}

/** The largest share of n × n blocks of one colour over the n phases per axis: about 1 for pixels drawn as blocks. */
function blockShare(shot, n) {
  const px = (x, y) => shot.rgb.readUIntBE((y * shot.W + x) * 3, 3);
  let best = 0;
  for (let oy = 0; oy < n; oy += 1) {
    for (let ox = 0; ox < n; ox += 1) {
      let blocks = 0;
      let uniform = 0;
      for (let y = oy; y + n <= shot.H; y += n) {
        for (let x = ox; x + n <= shot.W; x += n) {
          blocks += 1;
          let same = true;
          for (let k = 0; k < n * n && same; k += 1) same = px(x + (k % n), y + Math.floor(k / n)) === px(x, y);
          if (same) uniform += 1;
        }
      }
      best = Math.max(best, uniform / blocks);
    }
  }
  return best;
}

/** A light cross on a dark picture at the canvas centre: light on both arms, dark beside them. */
function centreCrossShows(shot) {
  const lum = (x, y) => shot.rgb[(y * shot.W + x) * 3 + 1];
  const cx = Math.floor(shot.W / 2);
  const cy = Math.floor(shot.H / 2);
  const arm = Math.max(lum(cx + 6, cy - 1), lum(cx + 6, cy));
  const upright = Math.max(lum(cx - 1, cy + 6), lum(cx, cy + 6));
  return arm > 90 && upright > 90 && lum(cx + 6, cy + 6) < 60 && lum(cx + 30, cy) < 60;
}

module.exports = { READ_LOUPE, readLoupe, loupeMatchesCut, blockShare, centreCrossShows };
