// The filmstrip's tiles: a photo's tile with its RAW tag, burst chip, mark
// badges, image and name, and the placeholder of a photo not read yet.

import { element } from '../core/dom.js';
import { burstGroups, itemGroup } from '../library/bursts.js';
import { goTo } from '../library/view-list.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */

/** "+RAW" beside a JPEG, "RAW" for RAW files alone, null for a JPEG alone. */
function rawTagText(item) {
  if (!item.raws.length) return null;
  return item.jpg ? '+RAW' : 'RAW';
}

/**
 * The burst chip, numbered by the shot's place in its group's capture-time
 * order (not the view's), with the group classes set on the tile; null
 * outside a group.
 * @param {HTMLElement} tile
 * @param {PhotoItem} item
 */
function burstChip(tile, item) {
  const g = itemGroup.get(item.key);
  const group = g !== undefined ? burstGroups[g] : undefined;
  if (!group) return null;
  const size = group.keys.length;
  const at = group.keys.indexOf(item.key);
  tile.classList.add('ingroup');
  if (at > 0) return element('span', 'gnum', `${at + 1}/${size}`);
  tile.classList.add('gfirst');
  return element('span', 'gnum exp', `連写×${size}`);
}

/**
 * The tile of the photo at index idx of the view list; clicking it shows the
 * photo. It carries no mark classes until the strip moves them over.
 * @param {PhotoItem} item
 * @param {number} idx
 * @returns {HTMLElement}
 */
export function makeThumb(item, idx) {
  const tile = document.createElement('button');
  tile.type = 'button';
  tile.className = 'thumb';
  tile.dataset.key = item.key;
  tile.dataset.idx = String(idx);
  tile.setAttribute('aria-label', item.displayName);
  const rawTag = rawTagText(item);
  if (rawTag) tile.append(element('span', 'rawtag', rawTag));
  const chip = burstChip(tile, item);
  if (chip) tile.append(chip);
  const img = document.createElement('img');
  img.alt = '';
  img.loading = 'lazy';
  const name = element('div', 'tname', item.base);
  name.setAttribute('data-no-i18n', '');
  tile.append(element('span', 'dot', '★'), element('span', 'deltag', '🗑'), img, name);
  tile.addEventListener('click', () => goTo(idx));
  return tile;
}

/** The image of a tile, or null. @param {HTMLElement} tile @returns {HTMLImageElement|null} */
export function tileImage(tile) {
  for (const child of tile.children) if (child.tagName === 'IMG') return /** @type {HTMLImageElement} */ (child);
  return null;
}

/** A photo a staged load has still to read. */
export function makePlaceholder() {
  return element('div', 'thumb placeholder-thumb', '読み込み中');
}
