// The saved settings read back at start: each field's test, and the two blocks
// that apply them in start-up order. Restoring never saves.

import { fontSizeSel, langSel, setFontSizeSel, setLangSel } from '../i18n/settings-ui.js';
import { pillLocked, setPillLocked } from '../layout/modes.js';
import {
  applyFilmH, applySideState, applySideW, applyTopState, filmOn, filmRatio, refreshAfterPanelResize,
  restoreFilmCollapsed, restoreSideOpen, restoreTopOpen, setFilmOn, setFilmRatio, setSideLayout, setSideRatio,
  sideRatio, syncFilmUI,
} from '../layout/panels.js';
import { layoutWidth, mainHeight } from '../layout/panel-sizes.js';
import { normSideLayout } from '../layout/side-layout.js';
import { cacheMode, setCacheMode } from '../pipeline/tiers.js';
import { setLoupeDefaultZoom } from '../viewer/loupe.js';
import { LOUPE_ZOOM_MAX, LOUPE_ZOOM_MIN } from '../viewer/loupe-geometry.js';
import { afOn, afOpacity, setAfOn, setAfOpacity } from '../viewer/markers.js';
import { overlayOn, setOverlayOn } from '../viewer/overlay.js';
import { setSortOrder } from './records.js';
import { loadKV } from './settings.js';

const AF_OPACITY_MIN = 0.2;
const AF_OPACITY_MAX = 1;

const boolean = (value) => (typeof value === 'boolean' ? value : undefined);
const oneOf = (...allowed) => (value) => (allowed.includes(value) ? value : undefined);
const clamped = (min, max) => (value) =>
  (typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : undefined);
const aboveZero = (value) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined);

/** Each field's test: the value to take from the stored object, or undefined to keep the default. */
const RESTORE_RULES = {
  afOn: (kv) => boolean(kv.afOn),
  overlayOn: (kv) => boolean(kv.overlayOn),
  pillLocked: (kv) => boolean(kv.pillLocked),
  // Older stores kept only viewFilmOn.
  filmOn: (kv) => boolean(kv.filmOn) ?? boolean(kv.viewFilmOn),
  afOpacity: (kv) => clamped(AF_OPACITY_MIN, AF_OPACITY_MAX)(kv.afOpacity),
  // "mid" is only ever an automatic tier.
  cacheMode: (kv) => oneOf('auto', 'low', 'std', 'high', 'max')(kv.cacheMode),
  loupeZoom: (kv) => clamped(LOUPE_ZOOM_MIN, LOUPE_ZOOM_MAX)(kv.loupeZoom),
  filmRatio: (kv) => aboveZero(kv.filmRatio),
  sideRatio: (kv) => aboveZero(kv.sideRatio),
  sideOpen: (kv) => boolean(kv.sideOpen),
  filmCollapsed: (kv) => boolean(kv.filmCollapsed),
  topOpen: (kv) => boolean(kv.topOpen),
  lang: (kv) => (typeof kv.lang === 'string' ? kv.lang : undefined),
  fontSize: (kv) => oneOf('s', 'm', 'l')(kv.fontSize),
  sortKey: (kv) => oneOf('name', 'date')(kv.sortKey),
  sortDir: (kv) => oneOf('asc', 'desc')(kv.sortDir),
  // any shape is made whole
  sideLayout: (kv) => (kv.sideLayout === undefined ? undefined : normSideLayout(kv.sideLayout)),
};

/** The field's stored value when its test takes it, else the current one. */
const stored = (kv, field, current) => RESTORE_RULES[field](kv) ?? current;

/** Runs apply with the field's stored value when its test takes it. */
function whenTaken(kv, field, apply) {
  const value = RESTORE_RULES[field](kv);
  if (value !== undefined) apply(value);
}

/** Turns the saved panel ratios back into pixels, when they are set. */
function applyPanelRatios() {
  if (sideRatio !== null) applySideW(sideRatio * layoutWidth());
  if (filmRatio !== null) applyFilmH(filmRatio * mainHeight());
}

/** The first block: language, text size and sort, read before the controls that show them are built. */
export function restoreLanguageAndSort() {
  const kv = loadKV();
  try {
    setLangSel(stored(kv, 'lang', langSel));
    setFontSizeSel(stored(kv, 'fontSize', fontSizeSel));
    whenTaken(kv, 'sideLayout', setSideLayout);
    setSortOrder(RESTORE_RULES.sortKey(kv), RESTORE_RULES.sortDir(kv));
  } catch (_) { /* the fields not yet restored keep their defaults */ }
}

/** The second block: switches, opacity, cache mode, loupe zoom and panels, each shown as it is restored. */
export function restoreViewSettings() {
  const kv = loadKV();
  setAfOn(stored(kv, 'afOn', afOn));
  setOverlayOn(stored(kv, 'overlayOn', overlayOn));
  setPillLocked(stored(kv, 'pillLocked', pillLocked));
  setFilmOn(stored(kv, 'filmOn', filmOn));
  syncFilmUI();
  setAfOpacity(stored(kv, 'afOpacity', afOpacity));
  setCacheMode(stored(kv, 'cacheMode', cacheMode));
  whenTaken(kv, 'loupeZoom', setLoupeDefaultZoom);
  whenTaken(kv, 'sideRatio', setSideRatio);
  whenTaken(kv, 'filmRatio', setFilmRatio);
  applyPanelRatios();
  whenTaken(kv, 'sideOpen', (open) => {
    restoreSideOpen(open);
    applySideState();
  });
  whenTaken(kv, 'filmCollapsed', (collapsed) => {
    restoreFilmCollapsed(collapsed);
    syncFilmUI();
  });
  whenTaken(kv, 'topOpen', (open) => {
    restoreTopOpen(open);
    applyTopState();
    refreshAfterPanelResize();
  });
  // The layout may reach its final size only when the page has loaded.
  window.addEventListener('load', applyPanelRatios);
}
