// Sony maker notes: the focus location and the AF settings.
//
// MakerNote  "SONY DSC \0\0\0" + IFD at +12, or the IFD at 0; next IFDs and all value
//            offsets count from the TIFF header
// 0x201B     FocusMode; 0x201C AFAreaModeSetting; 0x2021 AFTracking
// 0x2027     FocusLocation, 4 × u16: frame width, frame height, x, y (centre, pixels)
// 0x2037     FocusFrameSize, 3 × u16: width, height, flag (0: no frame)

const TAG_FOCUS_MODE = 0x201B;
const TAG_AF_AREA = 0x201C;
const TAG_AF_TRACKING = 0x2021;
const TAG_FOCUS_LOCATION = 0x2027;
const TAG_FOCUS_FRAME = 0x2037;
const MAX_NEXT_IFDS = 3;
const NOMINAL_SIDE = 1 / 120;

const FM_NAMES = new Map([[0, 'Manual'], [2, 'AF-S'], [3, 'AF-C'], [4, 'AF-A'], [6, 'DMF'], [7, 'AF-D']]);
const AREA_NAMES = new Map([[0, 'Wide'], [1, 'Center'], [3, 'Flexible Spot'], [4, 'Flexible Spot (LA-EA4)'],
  [9, 'Center (LA-EA4)'], [11, 'Zone'], [12, 'Expanded Flexible Spot'], [13, 'Custom AF Area']]);
const TRK_NAMES = new Map([[0, 'Off'], [1, 'Face tracking'], [2, 'Lock On AF']]);

// Compact bodies whose focus mode and AF area follow the interchangeable-lens tables;
// other "DSC-" bodies record their own values there.
const DSC_WITH_ILC_TABLES = new Set(['DSC-RX10M4', 'DSC-RX100M6', 'DSC-RX100M7', 'DSC-RX100M5A', 'DSC-HX99',
  'DSC-RX0M2']);
const AREA_TABLE_LINES = ['NEX-', 'ILCE-', 'ILME-'];

const model = (out) => (typeof out.model === 'string' ? out.model.trim() : '');
const hasIlcFocusModes = (name) => !name.startsWith('DSC-') || DSC_WITH_ILC_TABLES.has(name);
const hasIlcAreaModes = (name) => AREA_TABLE_LINES.some((line) => name.startsWith(line))
  || DSC_WITH_ILC_TABLES.has(name);

const info = (tag, hasCoords, note) => ({ tag, num: null, valid: null, hasCoords, note, maker: 'sony' });

/** The entries of the first readable directory (with up to three following ones merged in) and their byte order. */
function findMap(mn, mOff, tiff) {
  const starts = mn.strAt(mOff, 8) === 'SONY DSC' ? [mOff + 12, mOff] : [mOff, mOff + 12];
  let fallback = null;
  for (const start of starts) {
    for (const le of [tiff.le, !tiff.le]) {
      const map = mn.mnIfd(start, le);
      if (!map) continue;
      let at = start;
      for (let hop = 0; hop < MAX_NEXT_IFDS && !map.has(TAG_FOCUS_LOCATION) && !map.has(TAG_FOCUS_MODE); hop++) {
        const next = mn.u32(at + 2 + 12 * mn.u16(at, le), le);
        if (!next) break;
        const ifd = mn.mnIfd(tiff.tiffStart + next, le);
        if (!ifd) break;
        for (const [tag, en] of ifd) if (!map.has(tag)) map.set(tag, en);
        at = tiff.tiffStart + next;
      }
      const found = { map, le };
      if (map.has(TAG_FOCUS_LOCATION) || map.has(TAG_FOCUS_MODE) || map.has(TAG_FOCUS_FRAME)) return found;
      fallback = fallback || found;
    }
  }
  return fallback;
}

/** An entry's value by its type (u16 for type 3, u32 for type 4, else one byte), or null. */
function valueByType(mn, view, en, le, base) {
  if (!en) return null;
  const at = mn.eVoff(en, base);
  if (en.type === 3) return mn.u16(at, le);
  if (en.type === 4) return mn.u32(at, le);
  return mn.fits(at, 1) ? view.getUint8(at) : null;
}

/** The named AF settings, or null when none is named. */
function afSettings(focusMode, area, tracking, name) {
  const settings = {};
  if (hasIlcFocusModes(name) && FM_NAMES.has(focusMode)) settings.focusMode = FM_NAMES.get(focusMode);
  if (hasIlcAreaModes(name) && AREA_NAMES.has(area)) settings.afArea = AREA_NAMES.get(area);
  if (TRK_NAMES.has(tracking)) settings.afTracking = TRK_NAMES.get(tracking);
  return Object.keys(settings).length ? settings : null;
}

/** The focus point of a FocusLocation, or null when its values are not a point on its frame. */
function locationPoint(mn, map, le, base) {
  const [fw, fh, x, y] = mn.rdU16s(map.get(TAG_FOCUS_LOCATION), le, base, 4);
  if (!(fw > 0 && fh > 0 && x <= fw && y <= fh)) return null;
  const frame = map.get(TAG_FOCUS_FRAME);
  const [w, h, flag] = frame && frame.size >= 6 ? mn.rdU16s(frame, le, base, 3) : [];
  const framed = flag !== undefined && flag !== 0 && w > 0 && h > 0;
  return { x: x / fw, y: y / fh, w: Math.min(framed ? w / fw : NOMINAL_SIDE, 1),
    h: Math.min(framed ? h / fh : NOMINAL_SIDE * fw / fh, 1), focus: true, selected: false };
}

/** Stores the named AF settings of the map in out.sonyAf; returns the focus mode value. */
function storeSettings(mn, { map, le }, tiff) {
  const read = (tag) => valueByType(mn, tiff.v, map.get(tag), le, tiff.tiffStart);
  const focusMode = read(TAG_FOCUS_MODE);
  const settings = afSettings(focusMode, read(TAG_AF_AREA), read(TAG_AF_TRACKING), model(tiff.out));
  if (settings) tiff.out.sonyAf = settings;
  return focusMode;
}

/** Reads the Sony maker note at mOff; every note ends with an afInfo. */
export function parseSonyMN(mn, mOff, tiff) {
  const { out } = tiff;
  const found = findMap(mn, mOff, tiff);
  const focusMode = found ? storeSettings(mn, found, tiff) : null;
  const location = found && found.map.get(TAG_FOCUS_LOCATION);
  if (!location || location.size < 8) {
    out.afInfo = info('AF (Sony)', false, 'unsupported');
  } else if (focusMode === 0 && hasIlcFocusModes(model(out))) {
    out.afInfo = info('FocusLocation (Sony)', true, 'mf');
    out.af = { display: [], total: null, valid: null, info: out.afInfo };
  } else {
    const point = locationPoint(mn, found.map, found.le, tiff.tiffStart);
    if (point) mn.setAf(point, 'FocusLocation (Sony)');
    else out.afInfo = info('FocusLocation (Sony)', false, 'nodata');
  }
}
