// Taking photos off the loaded list with everything that refers to them:
// metadata, marks, places and bursts here; the caches, the filmstrip and a staged
// load forget theirs when the removal is announced. No file is touched.

import { announce } from '../core/changes.js';
import { dropFromBursts, renderBursts } from '../library/bursts.js';
import { dropFromPlaces, renderPlaces } from '../library/places.js';
import { itemByKey, items, removeItems } from '../library/records.js';
import { applyFilter, current } from '../library/view-list.js';
import { dropExifEntries } from '../metadata/read.js';
import { delSet, favSet, picked } from './sets.js';

/**
 * Keys in the order the view should land on after gone leave: the current photo, then the ones
 * after it, then the ones before it back to the first. The view order is the load order filtered,
 * so this holds also for a filter that a removal widens.
 * @param {Set<string>} gone
 * @returns {string[]}
 */
function landingOrder(gone) {
  const cur = current();
  const at = cur ? items.indexOf(cur) : -1;
  if (at < 0) return [];
  const left = (it) => !gone.has(it.key);
  const after = items.slice(at).filter(left);
  const before = items.slice(0, at).filter(left).reverse();
  return [...after, ...before].map((it) => it.key);
}

/**
 * The view list is rebuilt: the current photo stays current when it stays;
 * else the next photo left in view order, or the last one at the end.
 * @param {string[]} keys
 */
export function purgeItems(keys) {
  const gone = new Set(keys);
  const landing = landingOrder(gone);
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
  applyFilter(landing);
}
