// OM System/Olympus maker notes: the AF point of the CameraSettings directory.
//
// MakerNote  "OLYMP\0" + version, IFD at +8, offsets from the TIFF header;
//            "OLYMPUS\0" or "OM SYSTEM\0..." + "II"/"MM" + version, IFD at +12 or +16,
//            offsets from the MakerNote start. The IFD is searched at several shifts.
// 0x2020     CameraSettings: IFD pointer (type 13 or u32, at base + value) or the IFD bytes
// 0x0305     AFPointSelected, 5 × srational: [?, x1, y1, x2, y2] as fractions
// 0x0304     AFAreas, 64 × u32, each packing the bytes left, top, right, bottom on a 0..255 grid

const KNOWN_OLY = new Set([0x2010, 0x2020, 0x2030, 0x2040, 0x2050, 0x2060, 0x2070, 0x2080, 0x2090]);
const TAG_CAMERA_SETTINGS = 0x2020;
const TAG_AF_POINT_SELECTED = 0x0305;
const TAG_AF_AREAS = 0x0304;
const AF_TAG = 'AFPointSelected (OM System/Olympus)';
const SHIFTS = [0, 8, 10, 12, 14, 16, 18, 20];
const MAX_SETTINGS_ENTRIES = 300;
const MIN_SIDE = 1 / 90;
const GRID = 255;

/** Each reading of the note as a directory: its entries, byte order and candidate value bases. */
function* interpretations(mn, mOff, tiff) {
  for (const shift of SHIFTS) {
    const a = mOff + shift;
    if (!mn.fits(a, 2)) continue;
    const order = mn.strAt(a, 2);
    if (order === 'II' || order === 'MM') {
      const le = order === 'II';
      const first = mn.u16(a + 2, le) === 42 ? mn.u32(a + 4, le) : null;
      if (first !== null) yield { ifd: mn.mnIfd(a + first, le), le, bases: [a, mOff, tiff.tiffStart] };
    }
    for (const le of [tiff.le, !tiff.le]) yield { ifd: mn.mnIfd(a, le), le, bases: [mOff, tiff.tiffStart] };
  }
}

const score = (ifd) => [...ifd.keys()].filter((tag) => KNOWN_OLY.has(tag)).length
  + (ifd.has(TAG_CAMERA_SETTINGS) ? 5 : 0);

/** The reading with the highest score above 0, the first of equals; null when none. */
function bestInterpretation(mn, mOff, tiff) {
  let best = null;
  let bestScore = 0;
  for (const candidate of interpretations(mn, mOff, tiff)) {
    const s = candidate.ifd ? score(candidate.ifd) : 0;
    if (s > bestScore) [best, bestScore] = [candidate, s];
  }
  return best;
}

/**
 * The CameraSettings directory holding AF tags, or null. Its values are tried first at the base
 * that located it, then at the other bases and its own position.
 */
function cameraSettings(mn, best) {
  const pointer = best.ifd.get(TAG_CAMERA_SETTINGS);
  if (!pointer) return null;
  for (const base of best.bases) {
    const at = base + pointer.rawOff;
    const ifd = mn.mnIfd(at, best.le, MAX_SETTINGS_ENTRIES);
    if (ifd && (ifd.has(TAG_AF_POINT_SELECTED) || ifd.has(TAG_AF_AREAS))) {
      return { ifd, bases: [base, ...best.bases.filter((other) => other !== base), at] };
    }
  }
  return null;
}

/**
 * The box between two corners as a point, at least minSide on each side.
 * @param {number[]} corners x1, y1, x2, y2
 */
function cornersPoint([x1, y1, x2, y2], minSide = 0) {
  return { x: (x1 + x2) / 2, y: (y1 + y2) / 2, w: Math.max(Math.abs(x2 - x1), minSide),
    h: Math.max(Math.abs(y2 - y1), minSide), focus: true, selected: false };
}

/** AFPointSelected: a point, 'mf' for all zeros, or null when no base gives values in range. */
function selectedPoint(mn, en, le, bases) {
  if (!en || en.count < 2 || (en.type !== 10 && en.type !== 5)) return null;
  const corners = en.count >= 5;
  for (const base of bases) {
    const values = mn.rdRats(en, le, base, en.type === 10, corners ? 5 : 2);
    const box = corners ? values.slice(1) : [values[0], values[1], values[0], values[1]];
    if (box.length < 4 || box.some((value) => value == null)) continue;
    if (box.every((value) => value === 0)) return 'mf';
    if (box.every((value) => value >= 0 && value <= 1)) return cornersPoint(box, MIN_SIDE);
  }
  return null;
}

/** AFAreas: the first area as a point, 'none' for an empty area, or null when no base gives one. */
function areaPoint(mn, en, le, bases) {
  if (!en || en.type !== 4 || en.count < 1) return null;
  for (const base of bases) {
    const packed = mn.u32(mn.eVoff(en, base), le);
    if (packed === null) continue;
    if (packed === 0) return 'none';
    const [left, top, right, bottom] = [24, 16, 8, 0].map((bit) => (packed >>> bit) & 0xFF);
    if (right > left && bottom > top) return cornersPoint([left, top, right, bottom].map((side) => side / GRID));
  }
  return null;
}

/** Reads the OM System/Olympus maker note at mOff. */
export function parseOlympusMN(mn, mOff, tiff) {
  const best = bestInterpretation(mn, mOff, tiff);
  const settings = best && cameraSettings(mn, best);
  if (!settings) return;
  const { ifd, bases } = settings;
  const found = selectedPoint(mn, ifd.get(TAG_AF_POINT_SELECTED), best.le, bases)
    || areaPoint(mn, ifd.get(TAG_AF_AREAS), best.le, bases);
  if (found === 'mf') {
    const info = { tag: AF_TAG, num: null, valid: null, hasCoords: true, note: 'mf', maker: 'olympus' };
    tiff.out.afInfo = info;
    tiff.out.af = { display: [], total: null, valid: null, info };
  } else if (found && found !== 'none') {
    mn.setAf(found, AF_TAG);
  }
}
