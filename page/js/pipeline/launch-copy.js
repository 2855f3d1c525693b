// The launch photo's fit copy, asked for by its path as soon as the path is
// known, so the host renders it while the folder is still being listed; the
// first show of that photo takes it up as its pending copy.

import { JPG_EXT } from '../core/extensions.js';
import { extOf } from '../core/format.js';
import { whenHostIsFree } from '../host/bridge.js';
import { HostFile } from '../host/host-file.js';
import { splitPath } from '../host/paths.js';
import { photoKey } from '../library/records.js';
import { adoptSized } from './caches.js';
import { JPEG_QUALITY, devicePixelRatioOr1, hasObjectUrls, hostImages } from './decode.js';
import { dispFile } from './raw-preview.js';

/** @type {{path: string, w: number, out: Promise<HostImage|null>}|null} */
let asked = null;

/**
 * Asks the host for the copy of a JPEG at the window's width (the stage is never
 * wider); a refusal or a busy host leaves the show to ask as it always does.
 * @param {string} path
 */
export function askLaunchCopy(path) {
  asked = null;
  const images = hostImages();
  if (!images || !hasObjectUrls() || !JPG_EXT.includes(extOf(path))) return;
  const w = Math.ceil((typeof innerWidth === 'number' ? innerWidth : 0) * devicePixelRatioOr1());
  if (!(w > 0)) return;
  const options = { width: w, quality: JPEG_QUALITY, ticket: photoKey(splitPath(path).name), shown: true };
  const out = whenHostIsFree(() => images.render(path, options))
    .then((image) => (image && image.jpeg && image.jpeg.length && image.width && image.height ? image : null), () => null);
  asked = { path, w, out };
}

/**
 * Hands the asked copy to the caches when it is of the item's display file; an
 * asked copy is taken once, by the first load after the ask.
 * @param {any} item
 */
export function takeLaunchCopy(item) {
  const ask = asked;
  asked = null;
  const src = ask && item ? dispFile(item) : null;
  if (!ask || !(src instanceof HostFile) || src.path !== ask.path) return;
  adoptSized(item, ask.w, ask.out.then((image) => {
    if (!image) return null;
    // The host never enlarges: a narrower copy is the whole picture.
    if (image.width < ask.w && !item.fullW) {
      item.fullW = image.width;
      item.fullH = image.height;
    }
    return { url: URL.createObjectURL(new Blob([image.jpeg], { type: 'image/jpeg' })), w: image.width, h: image.height };
  }));
}
