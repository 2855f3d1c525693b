// The filmstrip: a tile per photo of the view list in view order, then a
// placeholder per photo a staged load has still to read. Built 80 tiles per
// frame; a tile's thumbnail is made once it comes within 300 px of view, and a
// strip of the same composition is never built again. Which tiles are near
// view is looked up from the scroll position, so a frame costs the same for
// 100 photos as for 8,000; tiles away from view are drawn as plain boxes of
// their size (class far), and the batches a build appends beyond view take no
// space until its last batch (class held), so a batch lays out the tiles in
// view and not the whole strip again.

import { follow } from '../core/changes.js';
import { element, filmstrip } from '../core/dom.js';
import { isHostBusy } from '../host/bridge.js';
import { byteLoad } from '../library/background.js';
import { groupFilter } from '../library/bursts.js';
import { totalPhotosCount } from '../library/counters.js';
import { placeFilter } from '../library/places.js';
import { compositionFilter, current, isSet, viewList, viewMode } from '../library/view-list.js';
import { delCand, picked } from '../marks/sets.js';
import { childrenNearView } from './film-range.js';
import { makePlaceholder, makeThumb, tileImage } from './film-tiles.js';
import { extractRawPreview } from './raw-preview.js';
import { queueThumbRender, renderThumb, showThumb, thumbCache } from './thumbnails.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */

const TILES_PER_FRAME = 80;
const THUMB_MARGIN_PX = 300; // thumbnails are made this near the strip's visible part
const WHEEL_LINE_PX = 16;
const HOST_BUSY_PAUSE_MS = 1000; // before a thumbnail the busy host refused is asked for again

/** The drawn strip's signature; '' makes the next renderFilmstrip build every tile again. */
export let filmSig = '';
/** Raised by every build; an older build stops between its batches. */
export let filmRenderGen = 0;
const FAR = 'far';
const HELD = 'held';
/** The index of the strip's first held child; Infinity while none is held. */
let heldFrom = Infinity;
/** The strip's children found near view at the last look; first > last for none. */
let near = { first: 0, last: -1 };
let nearLookAsked = false;
/** @type {WeakSet<HTMLImageElement>} images whose thumbnail was asked for, once per tile */
const thumbAsked = new WeakSet();

export function forgetFilmSig() {
  filmSig = '';
}

// Photos left the records: the strip is rebuilt even where the keys left look alike.
follow('removed', () => forgetFilmSig());

/**
 * Placeholders stand for the photos of a staged load still to be read, in the
 * unfiltered view of all compositions only.
 */
export function filmPlaceholderCount() {
  if (!byteLoad.active || !(byteLoad.total > 0)) return 0;
  if (viewMode === 'fav' || isSet(groupFilter) || isSet(placeFilter) || compositionFilter() !== 'all') return 0;
  return Math.max(0, totalPhotosCount() - viewList.length);
}

const signatureOf = (placeholders) =>
  `${viewList.map((it) => it.key).join('|')}#${isSet(groupFilter) ? groupFilter : ''}#ph${placeholders}`;

const nextFrame = (fn) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => fn());
  else setTimeout(fn, 0);
};

function hasTiles() {
  const first = filmstrip.children[0];
  return Boolean(first) && first.classList.contains('thumb');
}

/** Builds the strip for the view list; an unchanged composition only moves the mark classes. */
export function renderFilmstrip() {
  if (!filmstrip) return;
  const placeholders = filmPlaceholderCount();
  const sig = signatureOf(placeholders);
  if (sig === filmSig && hasTiles()) {
    syncFilmActive();
    return;
  }
  filmSig = sig;
  // Raised first, so a build still under way stops before it appends again.
  filmRenderGen += 1;
  const gen = filmRenderGen;
  near = { first: 0, last: -1 };
  heldFrom = Infinity;
  if (!viewList.length && !placeholders) {
    filmstrip.replaceChildren(element('div', 'film-empty', '条件に合う写真がありません'));
    return;
  }
  filmstrip.replaceChildren();
  const list = viewList;
  const slots = list.length + placeholders;
  let next = 0;
  const buildBatch = () => {
    if (gen !== filmRenderGen) return;
    const batch = [];
    for (const end = Math.min(slots, next + TILES_PER_FRAME); next < end; next += 1) {
      batch.push(next < list.length ? makeThumb(list[next], next) : makePlaceholder());
    }
    const start = filmstrip.children.length;
    // once the strip's last tile lies beyond view, so do all that follow
    if (heldFrom === Infinity && start > 0 && near.last < start - 1) heldFrom = start;
    for (const tile of batch) tile.classList.add(FAR);
    if (heldFrom <= start) for (const tile of batch) tile.classList.add(HELD);
    filmstrip.append(...batch);
    if (heldFrom > start) lookNearView();
    if (next < slots) {
      nextFrame(buildBatch);
      return;
    }
    releaseHeld();
    if (current()) {
      syncFilmActive();
      revealCurrentTile('auto');
    }
  };
  buildBatch();
}

/** The build has appended its last batch: the held tiles take their places. */
function releaseHeld() {
  const kids = filmstrip.children;
  for (let i = heldFrom; i < kids.length; i += 1) kids[i].classList.remove(HELD);
  heldFrom = Infinity;
  lookNearView();
}

/**
 * Finds the tiles within 300 px of the strip's visible part: they are drawn
 * whole and asked for their thumbnails in strip order; the tiles that left
 * that part are drawn as plain boxes again.
 */
function lookNearView() {
  if (!filmstrip) return;
  const kids = filmstrip.children;
  const found = childrenNearView(filmstrip, THUMB_MARGIN_PX, Math.min(heldFrom, kids.length)) || { first: 0, last: -1 };
  for (let i = near.first; i <= Math.min(near.last, kids.length - 1); i += 1) {
    if (i < found.first || i > found.last) kids[i].classList.add(FAR);
  }
  for (let i = found.first; i <= found.last; i += 1) {
    const tile = /** @type {HTMLElement} */ (kids[i]);
    tile.classList.remove(FAR);
    if (tile.dataset.key) loadThumb(tile);
  }
  near = found;
}

/** lookNearView in the next frame, once however often asked (a thumbnail came and may have moved tiles). */
function lookNearViewSoon() {
  if (nearLookAsked) return;
  nearLookAsked = true;
  nextFrame(() => {
    nearLookAsked = false;
    lookNearView();
  });
}

/**
 * Asks once for the thumbnail of a tile whose photo is still at its index: at
 * once from the cache, else in one of the few render slots.
 * @param {HTMLElement} tile
 */
export function loadThumb(tile) {
  const item = viewList[Number(tile.dataset.idx)];
  if (!item || item.key !== tile.dataset.key) return;
  const img = tileImage(tile);
  if (!img || thumbAsked.has(img)) return;
  thumbAsked.add(img);
  const cached = thumbCache.get(item.key);
  if (cached) {
    showThumb(img, cached);
    return;
  }
  const gen = filmRenderGen;
  queueThumbRender(() => makeTileThumb(img, item, () => gen === filmRenderGen));
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * The thumbnail from the JPEG, or for RAW files alone from the small embedded
 * JPEG with the preview to fall back on; a RAW file without a preview leaves
 * the tile blank. While the host is busy it asks again after a pause, as long
 * as the tile's strip stands.
 * @param {HTMLImageElement} img
 * @param {PhotoItem} item
 * @param {() => boolean} wanted
 */
async function makeTileThumb(img, item, wanted) {
  while (wanted()) {
    try {
      if (item.jpg) {
        await renderThumb(img, item, item.jpg, null);
        return;
      }
      const preview = await extractRawPreview(item);
      if (preview) {
        await renderThumb(img, item, item.prevThumbBlob || preview, preview);
        return;
      }
      if (item.prevBlob === null) return;
    } catch (error) {
      if (!isHostBusy(error)) return;
    }
    await pause(HOST_BUSY_PAUSE_MS);
  }
}

/** Moves the current and mark classes over the existing tiles. */
export function syncFilmActive() {
  if (!filmstrip) return;
  const cur = current();
  for (const tile of /** @type {Iterable<HTMLElement>} */ (filmstrip.children)) {
    const key = tile.dataset.key;
    if (!key) continue;
    tile.classList.toggle('current', Boolean(cur) && key === cur.key);
    tile.classList.toggle('picked', picked.has(key));
    tile.classList.toggle('delcand', delCand.has(key));
  }
}

/**
 * Scrolls the current photo's tile into view, centred along the strip.
 * @param {ScrollBehavior} behavior
 */
function revealCurrentTile(behavior) {
  if (!filmstrip || typeof filmstrip.querySelector !== 'function') return;
  const cur = current();
  const tile = cur ? filmstrip.querySelector(`.thumb[data-key="${CSS.escape(cur.key)}"]`) : null;
  if (tile) tile.scrollIntoView({ block: 'nearest', inline: 'center', behavior });
}

let revealAsked = false;

/**
 * Scrolls the current tile into view smoothly in the next frame: a scroll started in the
 * task that shows a photo makes WebKit without compositing hold that photo's frame for
 * its scroll-animation clock.
 */
export function revealCurrentTileSoon() {
  if (revealAsked) return;
  revealAsked = true;
  nextFrame(() => {
    revealAsked = false;
    revealCurrentTile('smooth');
  });
}

/**
 * The wheel over the strip scrolls it sideways: by the larger of the two
 * deltas, lines and pages turned into pixels; the page itself does not scroll.
 * @param {WheelEvent} event
 */
function onFilmWheel(event) {
  if (filmstrip.hidden || filmstrip.classList.contains('film-off')) return;
  const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
  if (!delta) return;
  const unit = event.deltaMode === 1 ? WHEEL_LINE_PX : event.deltaMode === 2 ? filmstrip.clientWidth : 1;
  filmstrip.scrollLeft += delta * unit;
  event.preventDefault();
}

export function wireFilmstrip() {
  if (!filmstrip) return;
  filmstrip.addEventListener('wheel', onFilmWheel, { passive: false });
  filmstrip.addEventListener('scroll', () => lookNearView(), { passive: true });
  // a thumbnail's own width moves the tiles after it
  filmstrip.addEventListener('load', () => lookNearViewSoon(), true);
  // shown, switched on, or given another width or height
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => lookNearView()).observe(filmstrip);
}
