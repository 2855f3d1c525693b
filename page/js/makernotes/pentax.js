// Pentax maker notes: the AF point code and the lens name.
//
// MakerNote  "PENTAX \0", "II"/"MM" at +8, the IFD at +10;
//            value offsets count from the MakerNote start
//            "AOC\0", "II"/"MM" at +4, the IFD at +6;
//            value offsets count from the TIFF header
// 0x000E     AFPoint, u16 × 1..8: a position code of the camera's AF grid
// 0x003F     LensType, (series, model) as two bytes, or one u16 / u32 holding them

import { PENTAX_LENS_TYPES } from './pentax-lenses.js';

const TAG_AF_POINT = 0x000E;
const TAG_LENS_TYPE = 0x003F;
const MAX_AF_CODES = 8;

/** Where a Pentax note at mOff keeps its byte order and IFD, and the base of its value offsets. */
function pentaxLayout(mn, mOff, tiffStart) {
  if (mn.strAt(mOff, 6) === 'PENTAX') return { order: mOff + 8, ifd: mOff + 10, base: mOff };
  if (mn.strAt(mOff, 4) === 'AOC\0') return { order: mOff + 4, ifd: mOff + 6, base: tiffStart };
  return null;
}

/** The table key of a LensType value at pos, or null. */
function lensKey(mn, view, { type, count }, pos, mle) {
  const bytes = type === 1 || type === 7;
  if (bytes && count >= 2) return mn.u16(pos, false);
  if (bytes) return view.getUint8(pos);
  if (type === 3) return mn.u16(pos, mle);
  if (type === 4) return mn.u32(pos, mle) & 0xFFFF;
  return null;
}

/** Reads the Pentax maker note at mOff. */
export function parsePentaxMN(mn, mOff, tiff) {
  const { out } = tiff;
  const layout = pentaxLayout(mn, mOff, tiff.tiffStart);
  const order = layout && mn.strAt(layout.order, 2);
  if (order !== 'II' && order !== 'MM') return;
  const mle = order === 'II';
  const ifd = mn.mnIfd(layout.ifd, mle);
  if (!ifd) return;
  const afPoint = ifd.get(TAG_AF_POINT);
  if (afPoint && afPoint.type === 3 && afPoint.count >= 1 && afPoint.count <= MAX_AF_CODES) {
    const codes = mn.rdU16s(afPoint, mle, layout.base);
    if (codes.length) {
      out.pentaxAfCode = codes;
      out.afInfo = { tag: 'AFPoint (Pentax)', num: null, valid: null, hasCoords: false, note: 'code', maker: 'pentax' };
    }
  }
  const lens = ifd.get(TAG_LENS_TYPE);
  const at = lens && mn.eVoff(lens, layout.base);
  if (lens && lens.size > 0 && mn.fits(at, lens.size)) {
    const key = lensKey(mn, tiff.v, lens, at, mle);
    if (PENTAX_LENS_TYPES.has(key)) out.mnLens = PENTAX_LENS_TYPES.get(key);
  }
}
