// Fujifilm maker notes: the FocusPixel point, normalised once the image size is known.
//
// MakerNote  "FUJIFILM", [8] u32 IFD offset from the MakerNote start (8..4096);
//            the IFD's value offsets count from the MakerNote start
// 0x1023     FocusPixel, 2 × u16: x, y in image pixels

import { finishAf, isPixelSize, noDataInfo } from './focus-result.js';

const TAG_FOCUS_PIXEL = 0x1023;
const AF_TAG = 'FocusPixel (Fujifilm)';
const POINT_SIZE = 1 / 120; // of the image width, square in pixels
const MAX_FRACTION = 1.02;

/** Reads the Fujifilm maker note at mOff; the point waits in out._mnAf for the image size. */
export function parseFujifilmMN(mn, mOff, tiff) {
  for (const mle of [true, false]) {
    const ifdOff = mn.u32(mOff + 8, mle);
    if (ifdOff === null || ifdOff < 8 || ifdOff > 4096) continue;
    const ifd = mn.mnIfd(mOff + ifdOff, mle);
    const en = ifd && ifd.get(TAG_FOCUS_PIXEL);
    if (!en || en.type !== 3 || en.count < 2) continue;
    const xy = mn.rdU16s(en, mle, mOff, 2);
    if (xy.length < 2) continue;
    tiff.out._mnAf = { maker: 'fujifilm', x: xy[0], y: xy[1] };
    return;
  }
  tiff.out.afInfo = noDataInfo(AF_TAG, 'fujifilm');
}

/** The focus result of a pending FocusPixel point, with the image size of out. */
export function finishFujifilmAf(out, { x, y }) {
  const info = { tag: AF_TAG, num: 1, valid: null, hasCoords: true, maker: 'fujifilm' };
  if (x === 0 && y === 0) {
    out.af = { display: [], total: 1, valid: null, info };
    out.afInfo = info;
    return;
  }
  const fx = x / out.px;
  const fy = y / out.py;
  if (!isPixelSize(out.px) || !isPixelSize(out.py) || fx > MAX_FRACTION || fy > MAX_FRACTION) {
    out.afInfo = noDataInfo(AF_TAG, 'fujifilm');
    return;
  }
  const pt = { x: fx, y: fy, w: POINT_SIZE, h: POINT_SIZE * out.px / out.py, focus: true, selected: false };
  out.af = finishAf({ pts: [pt], total: 1, valid: null, info }, out.orientation || 1);
  out.afInfo = info;
}
