// Taking photos off the loaded list with everything that refers to them:
// caches, metadata, marks, places and bursts. No file is touched.

import { dropFromBursts, renderBursts } from '../library/bursts.js';
import { dropFromPlaces, renderPlaces } from '../library/places.js';
import { itemByKey, removeItems } from '../library/records.js';
import { applyFilter } from '../library/view-list.js';
import { dropExifEntries } from '../metadata/read.js';
import { forgetCached } from '../pipeline/caches.js';
import { forgetFilmSig } from '../pipeline/filmstrip.js';
import { forgetThumb } from '../pipeline/thumbnails.js';
import { forgetStagedKeys } from '../sources/folder-load.js';
import { delSet, favSet, picked } from './sets.js';

/**
 * The view list is rebuilt without a key to keep: the current index stays,
 * clamped, so the photo that moves up becomes current.
 * @param {string[]} keys
 */
export function purgeItems(keys) {
  const gone = new Set(keys);
  for (const key of gone) {
    const it = itemByKey(key);
    forgetCached(key);
    forgetThumb(key);
    if (it) dropExifEntries(it);
    if (picked.has(key)) favSet(key, false);
    delSet(key, false);
  }
  forgetStagedKeys(gone);
  removeItems(gone);
  dropFromPlaces(gone);
  dropFromBursts(gone);
  forgetFilmSig();
  renderPlaces();
  renderBursts();
  applyFilter();
}
