// Maker notes: the reader of each maker for a MakerNote entry.
//
// MakerNote entry  u16 tag 0x927C, u16 type, u32 count, then the bytes themselves
//                  when count ≤ 4, else their offset from the TIFF header

import { parseCanonMN } from './canon.js';
import { finishFujifilmAf, parseFujifilmMN } from './fujifilm.js';
import { parseNikonMN } from './nikon.js';
import { parseOlympusMN } from './olympus.js';
import { finishPanasonicAf, parsePanasonicMN } from './panasonic.js';
import { parsePentaxMN } from './pentax.js';
import { mnReaders } from './readers.js';
import { parseSonyMN } from './sony.js';

/** @typedef {import('./readers.js').TiffContext} TiffContext */

/** The lower-cased Make, or "" when it is not text. */
export function makeLowStr(make) {
  return typeof make === 'string' ? make.toLowerCase() : '';
}

const makeHas = (make, ...names) => names.some((name) => makeLowStr(make).includes(name));

/** True when the EXIF Make names Canon; a Make that is not text never matches. */
export const isCanonMake = (make) => makeHas(make, 'canon');
export const isNikonMake = (make) => makeHas(make, 'nikon');
export const isFujifilmMake = (make) => makeHas(make, 'fuji');
export const isPanasonicMake = (make) => makeHas(make, 'panasonic');
export const isPentaxMake = (make) => makeHas(make, 'pentax', 'ricoh');
export const isOlympusMake = (make) => makeHas(make, 'olympus', 'om system', 'om digital', 'om-system');
export const isSonyMake = (make) => makeHas(make, 'sony');

const MIN_NOTE_BYTES = 8;

/** Hands the MakerNote entry of a TIFF's Exif directory to the reader of its maker. */
export function readMakerNote(entryPos, /** @type {TiffContext} */ tiff) {
  if (isCanonMake(tiff.out.make)) parseCanonMN(entryPos, tiff);
  else parseOtherMN(entryPos, tiff);
}

/**
 * The maker branches in the order they are tried: the Make and the signature
 * at the MakerNote start must both name the maker; the Make is asked first, so
 * only the maker's own signature is read.
 * @type {Array<[function(string, function(number, number): string, number): boolean, function(*, number, TiffContext): void]>}
 */
const BRANCHES = [
  [(make, strAt, at) => isNikonMake(make) && strAt(at, 5) === 'Nikon', parseNikonMN],
  [(make, strAt, at) => isFujifilmMake(make) && strAt(at, 8) === 'FUJIFILM', parseFujifilmMN],
  [(make, strAt, at) => isPanasonicMake(make) && strAt(at, 9) === 'Panasonic', parsePanasonicMN],
  [(make, strAt, at) => isPentaxMake(make) && (strAt(at, 6) === 'PENTAX' || strAt(at, 4) === 'AOC\0'), parsePentaxMN],
  [(make, strAt, at) => isOlympusMake(make) && (strAt(at, 5) === 'OLYMP' || strAt(at, 9) === 'OM SYSTEM'), parseOlympusMN],
  [(make) => isSonyMake(make), parseSonyMN],
];

/** The MakerNote of any maker but Canon. */
function parseOtherMN(entryPos, /** @type {TiffContext} */ tiff) {
  const { out } = tiff;
  const count = tiff.u32(entryPos + 4);
  if (count === null) return;
  out.makerNote = true;
  out.mnSize = count;
  if (count < MIN_NOTE_BYTES) return;
  const mOff = tiff.tiffStart + tiff.u32(entryPos + 8);
  const mn = mnReaders(tiff);
  if (mOff + 8 > mn.len) return;
  const branch = BRANCHES.find(([test]) => test(out.make, mn.strAt, mOff));
  if (branch) branch[1](mn, mOff, tiff);
}

/** Turns a pending Fujifilm or Panasonic point into the focus result, once the image size is known. */
export function finalizeMnAf(/** @type {TiffContext} */ tiff) {
  const { out } = tiff;
  const pending = out._mnAf;
  if (!pending) return;
  delete out._mnAf;
  if (pending.maker === 'fujifilm') finishFujifilmAf(out, pending);
  else finishPanasonicAf(out, pending);
}
