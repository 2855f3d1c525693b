// The side panel's width and the filmstrip's height: clamps, the CSS variables,
// the ratios that let them follow window resizes, and the one refit of the photo view.

import { announce } from '../core/changes.js';
import { getSetting } from '../core/settings-store.js';
import { $, filmstrip } from '../core/dom.js';
import { rotDeg } from '../library/rotations.js';
import { updateAfMarker } from '../viewer/markers.js';
import { requestResCheck } from '../viewer/resolution.js';
import { applyRotFitConstraints, applyZoom, clampPan, setFit, zoomS } from '../viewer/zoom.js';
import { isFitZoom } from '../viewer/zoom-math.js';
import { layoutEl, maincolEl, setFilmRatio, setSideRatio } from './panels.js';

const SIDE_MIN = 240; // px
const SIDE_MAX = 720; // px
const MAIN_MIN = 360; // px left to the main column
const FILM_MIN = 86; // px
const STAGE_MIN = 170; // px left to the stage

/** The layout's width, 0 when it has none or is missing. */
export const layoutWidth = () => (layoutEl ? layoutEl.clientWidth || 0 : 0);
/** The main column's height, 0 when it has none or is missing. */
export const mainHeight = () => (maincolEl ? maincolEl.clientHeight || 0 : 0);
/** The under bar's height while it is displayed, else 0. */
export const underbarHeight = () => $('underbar')?.offsetHeight || 0;

/**
 * The side panel width within 240 .. 720 px leaving 360 px to the main column.
 * The narrow-window rule of the stylesheet (46 % of the viewport) is not applied here,
 * so on a window of at most 900 px the splitter may run ahead of the panel.
 */
export function clampSideW(w) {
  const lw = layoutWidth() || 1;
  return Math.max(SIDE_MIN, Math.min(w, Math.min(SIDE_MAX, Math.max(SIDE_MIN, lw - MAIN_MIN))));
}

/** The filmstrip height: at least 86 px, leaving 170 px to the stage. */
export function clampFilmH(h) {
  const mh = mainHeight() || 1;
  return Math.max(FILM_MIN, Math.min(h, Math.max(FILM_MIN, mh - underbarHeight() - STAGE_MIN)));
}

/** A size over a measured extent, or null when the extent is 0 (hidden or not laid out). */
const ratioOf = (size, extent) => {
  const ratio = size / extent;
  return extent > 0 && Number.isFinite(ratio) ? ratio : null;
};

function writeSideW(w) {
  if (layoutEl) layoutEl.style.setProperty('--sidew', `${w}px`);
}

function writeFilmH(h) {
  if (filmstrip) filmstrip.style.setProperty('--filmh', `${h}px`);
}

/** Sets the side panel width (clamped) and keeps its fraction of the layout. */
export function applySideW(w) {
  if (!layoutEl) return;
  const width = clampSideW(w);
  writeSideW(width);
  const ratio = ratioOf(width, layoutWidth());
  if (ratio !== null) setSideRatio(ratio);
}

/** Sets the filmstrip height (clamped) and keeps its fraction of the main column. */
export function applyFilmH(h) {
  if (!filmstrip) return;
  const height = clampFilmH(h);
  writeFilmH(height);
  const ratio = ratioOf(height, mainHeight());
  if (ratio !== null) setFilmRatio(ratio);
}

/** Re-fits the photo view after its stage changed size: zoom, rotation, markers, loupe, resolution. */
export function refreshAfterPanelResize() {
  if (!isFitZoom(zoomS)) {
    clampPan();
    applyZoom();
  } else if (rotDeg()) {
    applyRotFitConstraints();
    setFit();
  }
  updateAfMarker();
  announce('stage');
  requestResCheck();
}

/** refreshAfterPanelResize in the next pass: at most once per animation frame. */
export function schedulePanelRefresh() {
  announce('panels');
}

/** Window resize: the stored fractions back into pixels (the fractions stay, nothing is saved), then the refit. */
export function onLayoutResize() {
  if (getSetting('sideRatio') !== null) writeSideW(clampSideW(getSetting('sideRatio') * layoutWidth()));
  if (getSetting('filmRatio') !== null) writeFilmH(clampFilmH(getSetting('filmRatio') * mainHeight()));
  refreshAfterPanelResize();
}
