// The saved settings read back at start, in the two blocks of the start-up order; each field
// is taken when its own test takes it. Restoring never saves.

import { getSetting, loadKV, storedSetting } from '../core/settings-store.js';
import { setPillLocked } from '../layout/modes.js';
import { applyFilmH, applySideW, layoutWidth, mainHeight, refreshAfterPanelResize } from '../layout/panel-sizes.js';
import {
  applySideState, applyTopState, restoreFilmCollapsed, restoreSideOpen, restoreTopOpen, setFilmOn, setFilmRatio,
  setSideLayout, setSideRatio, syncFilmUI,
} from '../layout/panels.js';
import { normSideLayout } from '../layout/side-layout.js';
import { setSortOrder } from '../library/records.js';
import { setCacheMode } from '../pipeline/tiers.js';
import { setLoupeDefaultZoom } from '../viewer/loupe.js';
import { setAfOn, setAfOpacity } from '../viewer/markers.js';
import { setOverlayOn } from '../viewer/overlay.js';
import { setFontSizeSel } from './dialog.js';
import { setLangSel } from './language.js';

/** The field's stored value when its test takes it, else the current one. */
const stored = (kv, name) => storedSetting(kv, name) ?? getSetting(name);

/** Runs apply with the field's stored value when its test takes it. */
function whenTaken(kv, name, apply) {
  const value = storedSetting(kv, name);
  if (value !== undefined) apply(value);
}

/** Turns the saved panel ratios back into pixels, when they are set. */
function applyPanelRatios() {
  const sideRatio = getSetting('sideRatio');
  const filmRatio = getSetting('filmRatio');
  if (sideRatio !== null) applySideW(sideRatio * layoutWidth());
  if (filmRatio !== null) applyFilmH(filmRatio * mainHeight());
}

/** The first block: language, text size and sort, read before the controls that show them are built. */
export function restoreLanguageAndSort() {
  const kv = loadKV();
  try {
    setLangSel(stored(kv, 'lang'));
    setFontSizeSel(stored(kv, 'fontSize'));
    // any shape is made whole
    whenTaken(kv, 'sideLayout', (layout) => setSideLayout(normSideLayout(layout)));
    setSortOrder(storedSetting(kv, 'sortKey'), storedSetting(kv, 'sortDir'));
  } catch (_) { /* the fields not yet restored keep their defaults */ }
}

/** The second block: switches, opacity, cache mode, loupe zoom and panels, each shown as it is restored. */
export function restoreViewSettings() {
  const kv = loadKV();
  setAfOn(stored(kv, 'afOn'));
  setOverlayOn(stored(kv, 'overlayOn'));
  setPillLocked(stored(kv, 'pillLocked'));
  setFilmOn(stored(kv, 'filmOn'));
  syncFilmUI();
  setAfOpacity(stored(kv, 'afOpacity'));
  setCacheMode(stored(kv, 'cacheMode'));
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
