// The launch photo's fit copy, asked for by its path as soon as the path is
// known, so the host renders it while the folder is still being listed; the
// first show of that photo takes it up as its pending copy.

import { JPG_EXT } from '../core/extensions.js';
import { extOf } from '../core/format.js';
import { whenHostIsFree } from '../host/bridge.js';
import { HostFile } from '../host/host-file.js';
import { splitPath } from '../host/paths.js';
import { photoKey } from '../library/records.js';
import { adoptSized, decodingImage } from './caches.js';
import { JPEG_QUALITY, devicePixelRatioOr1, hasObjectUrls, hostImages } from './decode.js';
import { dispFile } from './raw-preview.js';

/** @typedef {{url: string, w: number, h: number, img: HTMLImageElement}} LaunchCopy */
/** @type {{path: string, w: number, copy: Promise<LaunchCopy|null>}|null} */
let asked = null;

/**
 * The host's copy as an object URL whose picture the browser starts decoding
 * at once, so the show finds it decoded; null for no usable copy.
 * @param {HostImage|null} image @returns {LaunchCopy|null}
 */
function decodingCopy(image) {
  if (!image || !image.jpeg || !image.jpeg.length || !image.width || !image.height) return null;
  const url = URL.createObjectURL(new Blob([image.jpeg], { type: 'image/jpeg' }));
  return { url, w: image.width, h: image.height, img: decodingImage(url) };
}

/**
 * Asks the host for the copy of a JPEG at the window's width (the stage is never
 * wider); a refusal or a busy host leaves the show to ask as it always does.
 * @param {string} path
 */
export function askLaunchCopy(path) {
  dropAsked();
  const images = hostImages();
  if (!images || !hasObjectUrls() || !JPG_EXT.includes(extOf(path))) return;
  const w = Math.ceil((typeof innerWidth === 'number' ? innerWidth : 0) * devicePixelRatioOr1());
  if (!(w > 0)) return;
  const options = { width: w, quality: JPEG_QUALITY, ticket: photoKey(splitPath(path).name), shown: true };
  const copy = whenHostIsFree(() => images.render(path, options)).then(decodingCopy, () => null);
  asked = { path, w, copy };
}

/** An asked copy no photo takes up lets go of its URL and decoded picture. */
function dropAsked() {
  if (!asked) return;
  asked.copy.then((copy) => {
    if (!copy) return;
    copy.img.removeAttribute('src');
    URL.revokeObjectURL(copy.url);
  });
  asked = null;
}

/**
 * Hands the asked copy to the caches when it is of the item's display file; an
 * asked copy is taken once, by the first load after the ask.
 * @param {any} item
 */
export function takeLaunchCopy(item) {
  const ask = asked;
  const src = ask && item ? dispFile(item) : null;
  if (!ask || !(src instanceof HostFile) || src.path !== ask.path) {
    dropAsked();
    return;
  }
  asked = null;
  const taken = ask.copy.then((copy) => {
    if (!copy) return null;
    // The host never enlarges: a narrower copy is the whole picture.
    if (copy.w < ask.w && !item.fullW) {
      item.fullW = copy.w;
      item.fullH = copy.h;
    }
    return { url: copy.url, w: copy.w, h: copy.h };
  });
  // Once the caches hold their own picture of the copy, this one lets go.
  const release = () => ask.copy.then((copy) => copy && copy.img.removeAttribute('src'));
  adoptSized(item, ask.w, taken).then(release, release);
}
