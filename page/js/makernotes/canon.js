// Canon maker notes.

// The maker-note readers fill this: the Canon MakerNote entry of a TIFF's Exif directory.
export function parseCanonMN(entryPos, tiff) {}

// The maker-note readers fill this: the Canon maker-note block CMT3 of a CR3 file.
export function parseCanonCmt3(ctx, out) {}
