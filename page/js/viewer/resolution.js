// Resolution while zoomed: larger copies and, near 100 %, the file itself.

import { mainImg } from '../core/dom.js';
import { rotDeg } from '../library/rotations.js';
import { current } from '../library/view-list.js';
import { decodeSized, fullReady, sizedCache, urlCache, urlFor } from '../pipeline/caches.js';
import { devicePixelRatioOr1 } from '../pipeline/decode.js';
import { hasDisp } from '../pipeline/raw-preview.js';
import { zoomS } from './zoom.js';

let resTimer = null;
const RES_CHECK_MS = 140;
const RES_ENOUGH = 1.03; // the bitmap is enough up to this much below the need
const RES_FULL = 0.97; // from this share of the full width the file itself is shown
const RES_STEP = 1.35; // step-ups overshoot the need so slow zooming rarely decodes

/** The shown photo changed: a pending check for the previous one is dropped. */
export function cancelResCheck() {
  clearTimeout(resTimer);
  resTimer = null;
}

export function requestResCheck() {
  clearTimeout(resTimer);
  resTimer = setTimeout(() => {
    resTimer = null;
    ensureResolution();
  }, RES_CHECK_MS);
}

/** The bitmap width the present zoom needs. */
function neededBmpW() {
  const turned = rotDeg() === 90 || rotDeg() === 270;
  const shown = turned ? mainImg.offsetHeight : mainImg.offsetWidth;
  return Math.ceil(shown * zoomS * devicePixelRatioOr1());
}

/**
 * The photo's own pixel width: fullW, else the natural width of its file once
 * decoded at full size (main image or idle decode); 0 while unknown.
 */
function knownSourceW(item) {
  if (item.fullW) return item.fullW;
  if (urlCache.has(item.key) && mainImg.src === urlCache.get(item.key) && mainImg.naturalWidth) return mainImg.naturalWidth;
  const idle = fullReady.get(item.key);
  return idle && idle.img.naturalWidth ? idle.img.naturalWidth : 0;
}

export function ensureResolution() {
  const item = current();
  if (!item || !hasDisp(item) || !mainImg || !mainImg.offsetWidth || !mainImg.naturalWidth) return;
  const need = neededBmpW();
  if (need <= RES_ENOUGH * mainImg.naturalWidth) return;
  // Without the photo's own width a step could ask for far more pixels than
  // the file has; the file itself is never larger than its own size.
  const sourceW = knownSourceW(item);
  if (!sourceW || need >= RES_FULL * sourceW) {
    loadFull(item);
    return;
  }
  decodeSized(item, Math.min(Math.ceil(need * RES_STEP), sourceW)).then((url) => {
    if (current() !== item) return;
    if (!url) {
      loadFull(item);
      return;
    }
    const sc = sizedCache.get(item.key);
    if (sc && sc.w > mainImg.naturalWidth && mainImg.src !== url) mainImg.src = url;
  }, () => {}); // busy: the present copy stays; the next check asks again
}

/** Shows the full display file in the main image. */
function loadFull(item) {
  urlFor(item).then((url) => {
    if (url && current() === item && mainImg.src !== url) mainImg.src = url;
  });
}
