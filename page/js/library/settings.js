// Saved settings: one object of 18 fields in browser storage, written whole on every change.

import { fontSizeSel, langSel } from '../i18n/settings-ui.js';
import { pillLocked } from '../layout/modes.js';
import { filmCollapsed, filmOn, filmRatio, sideLayout, sideOpen, sideRatio, topOpen } from '../layout/panels.js';
import { normSideLayout } from '../layout/side-layout.js';
import { cacheMode } from '../pipeline/tiers.js';
import { loupeDefaultZoom } from '../viewer/loupe.js';
import { afOn, afOpacity } from '../viewer/markers.js';
import { overlayOn } from '../viewer/overlay.js';
import { sortDir, sortKey } from './records.js';

const KV_KEY = 'kv_settings_v1';

/** The stored settings object, or {} when it is missing, not an object or not JSON. */
export function loadKV() {
  try {
    const value = JSON.parse(localStorage.getItem(KV_KEY));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (_) {
    return {};
  }
}

/** Writes all 18 fields from their variables, in their fixed order; storage failures are ignored. */
export function saveKV() {
  const settings = {
    afOn,
    overlayOn,
    pillLocked,
    filmOn,
    // Older stores kept only this field; it mirrors filmOn.
    viewFilmOn: filmOn,
    afOpacity,
    cacheMode,
    loupeZoom: loupeDefaultZoom,
    filmRatio,
    sideRatio,
    sideOpen,
    filmCollapsed,
    topOpen,
    lang: langSel,
    fontSize: fontSizeSel,
    sideLayout: normSideLayout(sideLayout),
    sortKey,
    sortDir,
  };
  try {
    localStorage.setItem(KV_KEY, JSON.stringify(settings));
  } catch (_) { /* storage unavailable or full: this run keeps its values */ }
}
