// The filmstrip.

import { filmstrip } from '../core/dom.js';
import { current } from '../library/view-list.js';
import { delCand, picked } from '../marks/sets.js';

/** The drawn filmstrip's signature; '' makes the next renderFilmstrip redraw every tile. */
export let filmSig = '';

export function forgetFilmSig() {
  filmSig = '';
}

// Drops a photo's thumbnail; the thumbnails themselves are yet to come.
export function forgetThumb(key) {}

// Redraws the filmstrip for the view list.
export function renderFilmstrip() {}

/** Moves the current and mark classes over the existing tiles. */
export function syncFilmActive() {
  if (!filmstrip || typeof filmstrip.querySelectorAll !== 'function') return;
  const cur = current();
  for (const tile of /** @type {NodeListOf<HTMLElement>} */ (filmstrip.querySelectorAll('.thumb[data-key]'))) {
    const key = tile.dataset.key;
    tile.classList.toggle('current', Boolean(cur) && key === cur.key);
    tile.classList.toggle('picked', picked.has(key));
    tile.classList.toggle('delcand', delCand.has(key));
  }
}
