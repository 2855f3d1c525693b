// Maker notes and focus points.

/** True when the EXIF Make names Canon; a Make that is not text never matches. */
export function isCanonMake(make) {
  return typeof make === 'string' && make.toLowerCase().includes('canon');
}

// The maker-note readers fill this: the Canon MakerNote entry of a TIFF's Exif directory.
export function parseCanonMN(entryPos, tiff) {}

// The maker-note readers fill this: the MakerNote entry of any other maker.
export function parseOtherMN(entryPos, tiff) {}

// The maker-note readers fill this: focus points that need the image size, after all passes.
export function finalizeMnAf(tiff) {}

// The maker-note readers fill this: the Canon maker-note block CMT3 of a CR3 file.
export function parseCanonCmt3(ctx, out) {}
