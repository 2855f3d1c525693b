// The thin handles of the collapsed side panel, dock and top bar: a click restores
// the panel, a drag past 24 px restores it and (side panel, dock) sizes it.

import { commitSettings } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { applyFilmH, applySideW, refreshAfterPanelResize, schedulePanelRefresh } from './panel-sizes.js';
import { openSideByHandle, restoreDockByHandle, setFilmCollapsed, setSideOpen, setTopOpen } from './panels.js';
import { wirePointerDrag } from './pointer-drag.js';
import { filmHeightAt, sideWidthAt } from './splitters.js';

const OPEN_BEYOND = 24; // px of drag towards the panel
const CLICK_WITHIN = 6; // px of movement that still counts as a click

/**
 * A handle that opens its panel when dragged more than 24 px towards it and sizes it from then
 * on; released after less than 6 px it opens the panel as a click; 6 .. 24 px does nothing.
 * travel(press, e) is the movement towards the panel.
 */
function wireOpeningHandle(el, { travel, open, size, click, fields }) {
  wirePointerDrag(el, (press) => {
    let opened = false;
    return {
      move: (e) => {
        if (!opened && travel(press, e) > OPEN_BEYOND) {
          opened = true;
          open();
        }
        if (opened && size) {
          size(e);
          schedulePanelRefresh();
        }
      },
      end: (e) => {
        if (opened) {
          if (!size) return;
          commitSettings(...fields);
          refreshAfterPanelResize();
        } else if (Math.abs(travel(press, e)) < CLICK_WITHIN) {
          click();
        }
      },
    };
  });
}

export function wireHandles() {
  const side = $('sideHandle');
  if (side) {
    wireOpeningHandle(side, {
      travel: (press, e) => press.clientX - e.clientX,
      open: openSideByHandle,
      size: (e) => applySideW(sideWidthAt(e.clientX)),
      fields: ['sideOpen', 'sideRatio'],
      click: () => setSideOpen(true),
    });
  }
  const film = $('filmHandle');
  if (film) {
    wireOpeningHandle(film, {
      travel: (press, e) => press.clientY - e.clientY,
      open: restoreDockByHandle,
      size: (e) => applyFilmH(filmHeightAt(e.clientY)),
      fields: ['filmCollapsed', 'filmRatio'],
      click: () => setFilmCollapsed(false),
    });
  }
  const top = $('topHandle');
  if (top) {
    wireOpeningHandle(top, {
      travel: (press, e) => e.clientY - press.clientY,
      open: () => setTopOpen(true),
      size: null,
      fields: [],
      click: () => setTopOpen(true),
    });
  }
}
