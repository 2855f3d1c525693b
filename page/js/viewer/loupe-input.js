// Input of the loupe: its button, the zoom presets, and dragging, wheel zoom
// and double-click inside its frame.

import { $, click } from '../core/dom.js';
import { current } from '../library/view-list.js';
import {
  loupeCrop, loupeOn, loupePanBy, loupeRecenter, loupeWheelZoom, scheduleLoupeRefresh, setLoupeZoomPreset,
  syncLoupePresetBtns, toggleLoupe,
} from './loupe.js';

/** @type {{id: number, x: number, y: number}|null} a drag in the loupe: pointer id and last position */
let loupeDrag = null;

/** Ends a drag in the loupe, when one is under way. */
export function endLoupeDrag() {
  loupeDrag = null;
  const box = $('loupeBox');
  if (box) box.classList.remove('panning');
}

function onPointerDown(e) {
  const it = current();
  if (!loupeOn || (e.button !== undefined && e.button !== 0) || !it || !loupeCrop || loupeCrop.key !== it.key) return;
  const box = $('loupeBox');
  loupeDrag = { id: e.pointerId, x: e.clientX, y: e.clientY };
  try {
    box.setPointerCapture(e.pointerId);
  } catch (_) {
    // capture is a convenience; the drag works without it
  }
  box.classList.add('panning');
}

function onPointerMove(e) {
  if (!loupeDrag || e.pointerId !== loupeDrag.id) return;
  const dx = e.clientX - loupeDrag.x;
  const dy = e.clientY - loupeDrag.y;
  if (!dx && !dy) return;
  loupeDrag.x = e.clientX;
  loupeDrag.y = e.clientY;
  loupePanBy(dx, dy);
}

function onPointerUp(e) {
  if (!loupeDrag || e.pointerId !== loupeDrag.id) return;
  endLoupeDrag();
  scheduleLoupeRefresh();
}

function onDoubleClick(e) {
  e.preventDefault();
  loupeRecenter();
}

/** Wires the loupe's button, presets and frame once at start-up. */
export function initLoupeInput() {
  click('btnLoupe', () => toggleLoupe());
  const row = $('loupePresets');
  if (row) {
    for (const btn of Array.from(row.children)) {
      const z = Number(/** @type {HTMLElement} */ (btn).dataset.z);
      btn.addEventListener('click', () => setLoupeZoomPreset(z));
    }
  }
  syncLoupePresetBtns();
  const box = $('loupeBox');
  if (!box) return;
  box.addEventListener('pointerdown', onPointerDown);
  box.addEventListener('pointermove', onPointerMove);
  box.addEventListener('pointerup', onPointerUp);
  box.addEventListener('pointercancel', onPointerUp);
  box.addEventListener('dblclick', onDoubleClick);
  box.addEventListener('wheel', loupeWheelZoom, { passive: false });
}
