// Saved settings.

import { pillLocked } from '../layout/modes.js';
import { sortDir, sortKey } from './records.js';
import { cacheMode } from '../pipeline/tiers.js';
import { afOn, afOpacity } from '../viewer/markers.js';
import { overlayOn } from '../viewer/overlay.js';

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

/** Writes all 18 fields, in their fixed order; storage failures are ignored. */
export function saveKV() {
  // Fields whose settings are not built yet are written at their defaults.
  const settings = {
    afOn,
    overlayOn,
    pillLocked,
    filmOn: true,
    viewFilmOn: true,
    afOpacity,
    cacheMode,
    loupeZoom: 1,
    filmRatio: null,
    sideRatio: null,
    sideOpen: true,
    filmCollapsed: false,
    topOpen: true,
    lang: 'auto',
    fontSize: 'm',
    sideLayout: null,
    sortKey,
    sortDir,
  };
  try {
    localStorage.setItem(KV_KEY, JSON.stringify(settings));
  } catch (_) { /* storage unavailable or full: this run keeps its values */ }
}
