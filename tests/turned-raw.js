'use strict';
// A RAW-only photo whose body says orientation 6 (turn 90° clockwise): a
// TIFF-based DNG around a stored 1620 × 1080 preview, left half red and right
// half blue, that carries a contrary orientation tag (8) of its own, and a
// small thumbnail. Shown upright it is 1080 × 1620, red above blue.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { buildTiff, segment, TYPE } = require('./page/tiff-writer');

function halves(w, h) {
  return execFileSync('convert', ['-size', `${w / 2}x${h}`, 'xc:red', 'xc:blue', '+append', '-quality', '90', 'jpeg:-']);
}

/** The JPEG with an Exif segment holding only the orientation tag, right after its start marker. */
function withOwnOrientation(jpeg, orientation) {
  const tiff = buildTiff({ le: false, ifd0: [{ tag: 0x112, type: TYPE.SHORT, value: orientation }] });
  const exif = segment(0xE1, Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]));
  return Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]);
}

/** Writes <dir>/<name> and returns its path. */
function writeTurnedRaw(dir, name = 'TURNED.dng') {
  const body = buildTiff({ ifd0: [
    { tag: 0x10f, type: TYPE.ASCII, value: 'Test' },
    { tag: 0x112, type: TYPE.SHORT, value: 6 },
  ] });
  const bytes = Buffer.concat([body, Buffer.alloc(256), halves(160, 120), withOwnOrientation(halves(1620, 1080), 8)]);
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// Run in the page: the shown image's size and the colour above and below its middle.
const SHOWN_UPRIGHT = `(() => {
  const img = document.getElementById('mainImg');
  if (!img.complete || !img.naturalWidth || !img.getAttribute('src')) return null;
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext('2d');
  ctx.drawImage(img, 0, 0);
  const colour = (y) => {
    const [r, , b] = ctx.getImageData(Math.floor(canvas.width / 2), Math.floor(y), 1, 1).data;
    return r > 200 && b < 60 ? 'red' : b > 200 && r < 60 ? 'blue' : 'other';
  };
  return { portrait: img.naturalHeight > img.naturalWidth, top: colour(canvas.height / 4), bottom: colour(canvas.height * 3 / 4) };
})()`;

module.exports = { writeTurnedRaw, SHOWN_UPRIGHT };
