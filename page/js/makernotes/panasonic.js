// Panasonic maker notes: the AFPointPosition point, already in fractions.
//
// MakerNote  "Panasonic\0\0\0", then the IFD at +12 (the file's byte order, else the
//            reverse); value offsets count from the MakerNote start or, in most bodies, the TIFF header
// 0x004D     AFPointPosition, 2 × unsigned rational: x, y

import { finishAf, isPixelSize, noDataInfo } from './focus-result.js';

const TAG_AF_POINT_POSITION = 0x004D;
const AF_TAG = 'AFPointPosition (Panasonic)';
const POINT_SIZE = 1 / 120; // of the image width, square in pixels
const DEFAULT_ASPECT = 1.5;

const isFraction = (n) => n > 0 && n <= 1;

/** Reads the Panasonic maker note at mOff; a valid point waits in out._mnAf. */
export function parsePanasonicMN(mn, mOff, tiff) {
  const { out, le, tiffStart } = tiff;
  let pairRead = false;
  for (const mle of [le, !le]) {
    const ifd = mn.mnIfd(mOff + 12, mle);
    const en = ifd && ifd.get(TAG_AF_POINT_POSITION);
    if (!en || en.type !== 5 || en.count < 2) continue;
    for (const base of [mOff, tiffStart]) {
      const [nx, ny] = mn.rdRats(en, mle, base, false, 2);
      if (nx == null || ny == null) continue;
      pairRead = true;
      if (isFraction(nx) && isFraction(ny)) {
        out._mnAf = { maker: 'panasonic', nx, ny };
        return;
      }
    }
    if (pairRead) break;
  }
  if (!pairRead) return;
  out._panaAfInvalid = true;
  out.afInfo = noDataInfo(AF_TAG, 'panasonic');
}

/** The focus result of a pending AFPointPosition point. */
export function finishPanasonicAf(out, { nx, ny }) {
  const info = { tag: AF_TAG, num: 1, valid: null, hasCoords: true, maker: 'panasonic' };
  const aspect = isPixelSize(out.px) && isPixelSize(out.py) ? out.px / out.py : DEFAULT_ASPECT;
  const pt = { x: nx, y: ny, w: POINT_SIZE, h: POINT_SIZE * aspect, focus: true, selected: false };
  out.af = finishAf({ pts: [pt], total: 1, valid: null, info }, out.orientation || 1);
  out.afInfo = info;
}
