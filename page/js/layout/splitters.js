// The side panel and filmstrip splitters: a drag resizes live, past the limit
// the release collapses the panel; and the wiring of every panel control.

import { commitSettings, getSetting } from '../core/settings-store.js';
import { $, click, stage } from '../core/dom.js';
import { wireHandles } from './panel-handles.js';
import {
  applyFilmH, applySideW, onLayoutResize, refreshAfterPanelResize, schedulePanelRefresh, underbarHeight,
} from './panel-sizes.js';
import { layoutEl, maincolEl, setFilmCollapsed, setSideOpen, setTopOpen, toggleFilm } from './panels.js';
import { wirePointerDrag } from './pointer-drag.js';
import { wirePeeks } from './peek-zones.js';

const SIDE_CLOSE_BELOW = 110; // px of panel width
const FILM_CLOSE_BELOW = 46; // px of filmstrip height

/** The side panel width that puts its left edge under the pointer. */
export const sideWidthAt = (x) => (layoutEl ? layoutEl.getBoundingClientRect().right - x : 0);
/** The filmstrip height that puts the stage's lower edge under the pointer. */
export const filmHeightAt = (y) => (maincolEl ? maincolEl.getBoundingClientRect().bottom - y - underbarHeight() : 0);

/**
 * One splitter: size(pointer) gives the panel size; below closeBelow the release collapses
 * the panel instead of resizing it (its stored ratio stays for reopening).
 */
function wireSplitter(el, { bodyClass, size, closeBelow, apply, collapse, ratio }) {
  wirePointerDrag(el, () => {
    let closing = false;
    el.classList.add('dragging');
    document.body.classList.add(bodyClass);
    return {
      move: (e) => {
        const value = size(e);
        closing = value < closeBelow;
        if (closing) return;
        apply(value);
        schedulePanelRefresh();
      },
      end: () => {
        el.classList.remove('dragging');
        document.body.classList.remove(bodyClass);
        if (closing) {
          collapse();
        } else {
          commitSettings(ratio);
          refreshAfterPanelResize();
        }
      },
    };
  });
}

/** Wires splitters, handles, peeks, pins, the filmstrip switch and the window resize; once at start. */
export function initPanelSplitters() {
  const vSplit = $('vSplit');
  if (vSplit) {
    wireSplitter(vSplit, {
      bodyClass: 'resizing-x',
      size: (e) => sideWidthAt(e.clientX),
      closeBelow: SIDE_CLOSE_BELOW,
      apply: applySideW,
      ratio: 'sideRatio',
      collapse: () => setSideOpen(false),
    });
  }
  const hSplit = $('hSplit');
  if (hSplit) {
    wireSplitter(hSplit, {
      bodyClass: 'resizing-y',
      size: (e) => filmHeightAt(e.clientY),
      closeBelow: FILM_CLOSE_BELOW,
      apply: applyFilmH,
      ratio: 'filmRatio',
      collapse: () => setFilmCollapsed(true),
    });
  }
  wireHandles();
  wirePeeks();
  click('btnFilm', () => toggleFilm());
  click('btnTopCollapse', () => setTopOpen(!getSetting('topOpen')));
  window.addEventListener('resize', onLayoutResize);
  // The stage also changes size without the window: thumbnails filling the filmstrip, a wrapping top bar.
  if (stage && typeof ResizeObserver === 'function') new ResizeObserver(() => refreshAfterPanelResize()).observe(stage);
}
