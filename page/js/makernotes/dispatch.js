// Maker notes: the reader of each maker for a MakerNote entry.

import { parseCanonMN } from './canon.js';

/** True when the EXIF Make names Canon; a Make that is not text never matches. */
export function isCanonMake(make) {
  return typeof make === 'string' && make.toLowerCase().includes('canon');
}

/** Hands the MakerNote entry of a TIFF's Exif directory to the reader of its maker. */
export function readMakerNote(entryPos, tiff) {
  if (isCanonMake(tiff.out.make)) parseCanonMN(entryPos, tiff);
  else parseOtherMN(entryPos, tiff);
}

// The maker-note readers fill this: the MakerNote entry of any other maker.
function parseOtherMN(entryPos, tiff) {}

// The maker-note readers fill this: focus points that need the image size, after all passes.
export function finalizeMnAf(tiff) {}
