// Taking photos off the loaded list with everything that refers to them:
// metadata, marks, places and bursts here; the caches, the filmstrip and a staged
// load forget theirs when the removal is announced. No file is touched.

import { announce } from '../core/changes.js';
import { dropFromBursts, renderBursts } from '../library/bursts.js';
import { dropFromPlaces, renderPlaces } from '../library/places.js';
import { itemByKey, removeItems } from '../library/records.js';
import { applyFilter } from '../library/view-list.js';
import { dropExifEntries } from '../metadata/read.js';
import { delSet, favSet, picked } from './sets.js';

/**
 * The view list is rebuilt without a key to keep: the current index stays,
 * clamped, so the photo that moves up becomes current.
 * @param {string[]} keys
 */
export function purgeItems(keys) {
  const gone = new Set(keys);
  announce('removed', gone);
  for (const key of gone) {
    const it = itemByKey(key);
    if (it) dropExifEntries(it);
    if (picked.has(key)) favSet(key, false);
    delSet(key, false);
  }
  removeItems(gone);
  dropFromPlaces(gone);
  dropFromBursts(gone);
  renderPlaces();
  renderBursts();
  applyFilter();
}
