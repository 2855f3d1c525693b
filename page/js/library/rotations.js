// Display rotations of the photos: kept per photo key while the source is open.

import { current } from './view-list.js';

/** @type {Map<string, number>} photo key -> clockwise display rotation (90, 180, 270) */
let rotMap = new Map();

/** A new source shows every photo unturned. */
export function resetRotations() {
  rotMap = new Map();
}

/** Clockwise display rotation of a photo. */
export function rotOf(item) {
  return (item && rotMap.get(item.key)) || 0;
}

/** Display rotation of the current photo. */
export function rotDeg() {
  return rotOf(current());
}

/** @param {number} deg clockwise: 0, 90, 180 or 270 */
export function setRotation(item, deg) {
  if (deg) rotMap.set(item.key, deg);
  else rotMap.delete(item.key);
}
