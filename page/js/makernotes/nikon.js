// Nikon maker notes: the AF area of the AFInfo2 block.
//
// MakerNote  "Nikon\0" + version, then at +8 or +10 a TIFF header ("II"/"MM", 42,
//            u32 first-IFD offset); offsets inside count from that header
// 0x00B7     AFInfo2, bytes (layout in nikon-afinfo2.js)

import { noDataInfo } from './focus-result.js';
import { NIKON_AF_FIELDS } from './nikon-afinfo2.js';

const TAG_AF_INFO2 = 0x00B7;
const AF_TAG = 'AFInfo2 (Nikon)';
const DEFAULT_AREA = 0.045; // fraction of the AF image when the area size is not recorded
const FIELDS_BYTES = 12;

/**
 * The AF area of an AFInfo2 block as fractions of the AF image, or null.
 * @param {DataView} view
 * @returns {?{x: number, y: number, w: number, h: number}}
 */
export function decodeNikonAfInfo2(view, offset, length, le) {
  if (length < 28 || offset < 0 || offset + length > view.byteLength) return null;
  const version = String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + offset, 4));
  const layout = Object.prototype.hasOwnProperty.call(NIKON_AF_FIELDS, version) ? NIKON_AF_FIELDS[version] : null;
  if (!layout || length < layout.start + FIELDS_BYTES) return null;
  if (layout.contrast && !layout.contrast.includes(view.getUint8(offset + 4))) return null;
  const at = (i) => view.getUint16(offset + layout.start + 2 * i, le);
  const [W, H, X, Y, AW, AH] = [0, 1, 2, 3, 4, 5].map(at);
  if (!W || !H || !X || !Y) return null;
  const x = X / W;
  const y = Y / H;
  if (x > 1 || y > 1) return null;
  return { x, y, w: AW > 0 ? AW / W : DEFAULT_AREA, h: AH > 0 ? AH / H : DEFAULT_AREA };
}

/** The TIFF header inside the maker note: its position and byte order, or null. */
function embeddedHeader(mn, mOff) {
  for (const at of [mOff + 8, mOff + 10]) {
    if (!mn.fits(at, 8)) continue;
    const order = mn.strAt(at, 2);
    if (order !== 'II' && order !== 'MM') continue;
    const le = order === 'II';
    if (mn.u16(at + 2, le) === 42) return { at, le };
  }
  return null;
}

/** Reads the Nikon maker note at mOff. */
export function parseNikonMN(mn, mOff, tiff) {
  const header = embeddedHeader(mn, mOff);
  if (!header) return;
  const ifd = mn.mnIfd(header.at + mn.u32(header.at + 4, header.le), header.le);
  const en = ifd && ifd.get(TAG_AF_INFO2);
  if (!en) return;
  const pos = mn.eVoff(en, header.at);
  const area = mn.fits(pos, en.size) ? decodeNikonAfInfo2(tiff.v, pos, en.size, header.le) : null;
  if (area) mn.setAf({ ...area, focus: true, selected: false }, AF_TAG);
  else tiff.out.afInfo = noDataInfo(AF_TAG, 'nikon');
}
