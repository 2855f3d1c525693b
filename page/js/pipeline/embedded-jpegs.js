// The JPEG images a camera embeds in its RAW files (a preview, usually a
// thumbnail), found by pairing start and end markers in the raw bytes.

const MIN_SEGMENT_BYTES = 1024;
const MAX_SEGMENTS = 64;
const END_WINDOW_BYTES = 16 * 1024 * 1024; // how far each start looks for its end
// The searches for ends together examine at most this many bytes per file
// byte, so starts that never close (damaged or hostile data) cannot make the
// scan quadratic; nested previews cost one extra pass each.
const SEARCH_BYTES_PER_FILE_BYTE = 4;

/** @typedef {{start: number, end: number, size: number}} JpegSegment */

/**
 * The position just after the FF D9 that closes the JPEG starting at `start`,
 * or -1 when none closes it before `limit`. Markers are not parsed: nested
 * starts raise the depth, so a thumbnail inside the preview's APP1 does not
 * close the preview.
 */
function endOfJpeg(bytes, start, limit) {
  let depth = 1;
  let j = start + 2;
  while (j < limit) {
    if (bytes[j] === 0xFF && bytes[j + 1] === 0xD8) {
      depth += 1;
      j += 2;
    } else if (bytes[j] === 0xFF && bytes[j + 1] === 0xD9) {
      depth -= 1;
      j += 2;
      if (depth === 0) return j;
    } else {
      j += 1;
    }
  }
  return -1;
}

/**
 * Every embedded JPEG of at least 1,024 bytes, in file order, nested ones
 * included; at most 64.
 * @param {Uint8Array} bytes the whole file
 * @returns {JpegSegment[]}
 */
export function scanEmbeddedJpegs(bytes) {
  const n = bytes.length;
  const segments = [];
  let searchBudget = SEARCH_BYTES_PER_FILE_BYTE * n;
  let i = 0;
  while (i + 3 < n && segments.length < MAX_SEGMENTS && searchBudget > 0) {
    if (bytes[i] !== 0xFF || bytes[i + 1] !== 0xD8 || bytes[i + 2] !== 0xFF) {
      i += 1;
      continue;
    }
    const limit = Math.min(n - 1, i + END_WINDOW_BYTES, i + 2 + searchBudget);
    const end = endOfJpeg(bytes, i, limit);
    searchBudget -= (end === -1 ? limit : end) - i;
    if (end !== -1 && end - i >= MIN_SEGMENT_BYTES) segments.push({ start: i, end, size: end - i });
    i += 2; // inside the candidate, so nested JPEGs are found too
  }
  return segments;
}
