// The view-mode hover zones: the top controls near the top edge, the pill bar near the bottom.

import { getSetting } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { desktopMode } from '../host/bridge.js';
import { writeLoadIndicator } from '../library/background.js';
import { appMode } from './app-mode.js';

const TOP_ZONE_PX = 56;
const BOTTOM_ZONE_PX = 150;

/** Whether the pointer was last seen in the top or the bottom zone; leaving the window keeps them. */
export let viewHover = { top: false, pill: false };

const showIf = (id, on) => {
  const el = $(id);
  if (el) el.classList.toggle('show', on);
};

/** Applies viewHover and pillLocked to the view-mode controls. */
export function syncViewVisibility() {
  for (const id of ['viewTopBar', 'viewCorner', 'viewWinBtns']) showIf(id, viewHover.top);
  showIf('viewPillBar', getSetting('pillLocked') || viewHover.pill);
  syncViewLoadIndicator();
}

/**
 * The view-mode bar's load indicator, written while that bar shows and brought up to date when
 * it appears: a change under the hidden bar would repaint the whole stage with every chunk.
 */
export function syncViewLoadIndicator() {
  const el = $('viewLoadIndicator');
  const bar = $('viewTopBar');
  if (!el || (appMode === 'view' && bar && !bar.classList.contains('show'))) return;
  writeLoadIndicator(el);
}

const pageHeight = () => window.innerHeight || document.documentElement.clientHeight || 0;

/** Document mouse move: the zones by the pointer's height in the page. */
export function onHoverMove(e) {
  if (!desktopMode || appMode !== 'view') return;
  viewHover.top = e.clientY < TOP_ZONE_PX;
  viewHover.pill = e.clientY > pageHeight() - BOTTOM_ZONE_PX;
  syncViewVisibility();
}

/** The pointer entered the top strip. */
export function onTopEdgeEnter() {
  viewHover.top = true;
  syncViewVisibility();
}
