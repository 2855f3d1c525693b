// The two grips of a side-panel section: reorder by its heading's grip, cap its
// height by the grip on its bottom edge.

import { logOp } from '../core/log.js';
import { getSetting, setSetting } from '../core/settings-store.js';
import { wirePointerDrag } from './pointer-drag.js';
import { clampSecHeight, normSideLayout } from './side-layout.js';
import { applySideLayout, sectionsOf } from './side-sections.js';

/** Moves section to its place for the pointer's y: before the first other section whose middle is below it. */
function placeAt(section, y) {
  const scroll = section.parentElement;
  if (!scroll) return;
  const others = sectionsOf(scroll).filter((s) => s !== section);
  const next = others.find((s) => {
    const box = s.getBoundingClientRect();
    return box.top + box.height / 2 > y;
  });
  if (next) {
    if (section.nextElementSibling !== next) scroll.insertBefore(section, next);
  } else if (scroll.lastElementChild !== section) {
    scroll.append(section);
  }
}

/** Reordering by the heading's grip; the release stores the new order. */
export function initSecDrag(section, grip) {
  wirePointerDrag(grip, () => {
    section.classList.add('dragging');
    return {
      move: (e) => placeAt(section, e.clientY),
      end: () => {
        section.classList.remove('dragging');
        const scroll = section.parentElement;
        const order = scroll ? sectionsOf(scroll).map((s) => s.dataset.sec) : [];
        setSetting('sideLayout', normSideLayout({ ...getSetting('sideLayout'), order }));
        logOp('サイドバー項目を並び替え');
      },
    };
  });
}

function storeCap(id, cap) {
  const heights = { ...getSetting('sideLayout')?.heights };
  if (cap === null) delete heights[id];
  else heights[id] = cap;
  setSetting('sideLayout', normSideLayout({ ...getSetting('sideLayout'), heights }));
  applySideLayout();
}

/**
 * Height capping by the bottom grip; a double click removes the cap. A press and
 * release without movement caps the section at its present height.
 */
export function initSecResize(section, grip) {
  wirePointerDrag(grip, (press) => {
    const startH = section.getBoundingClientRect().height;
    let cap = clampSecHeight(startH);
    grip.classList.add('dragging');
    return {
      move: (e) => {
        cap = clampSecHeight(startH + e.clientY - press.clientY);
        section.style.maxHeight = `${cap}px`;
        section.classList.add('sec-capped');
      },
      end: () => {
        grip.classList.remove('dragging');
        storeCap(section.dataset.sec, cap);
      },
    };
  });
  grip.addEventListener('dblclick', () => storeCap(section.dataset.sec, null));
}
