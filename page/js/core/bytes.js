// Bounded reads of a byte buffer: a value that runs past the buffer is missing,
// never an exception; work on one buffer is limited by a budget, so a crafted
// file cannot keep the page busy.

/** @typedef {{left: number}} ParseWork bytes a parse of one buffer may still touch */

const WORK_LIMIT = 32 * 1024 * 1024; // bytes; far above what any real file needs

// Unit size in bytes per TIFF type (index = type 1..12); type 0 and types above 12 count 1 byte.
export const TIFF_UNIT_SIZES = [1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8];
export const TIFF_ASCII = 2;

/** @returns {ParseWork} */
export function newParseWork() {
  return { left: WORK_LIMIT };
}

/** Takes n bytes from the budget; false once it is spent. */
export function spendWork(work, n) {
  work.left -= n;
  return work.left >= 0;
}

/** @returns {Uint8Array} a view (no copy) of an ArrayBuffer or typed array */
export function asBytes(buf) {
  if (buf instanceof Uint8Array) return buf;
  if (ArrayBuffer.isView(buf)) return new Uint8Array(buf.buffer, buf.byteOffset, buf.byteLength);
  return new Uint8Array(buf);
}

export function viewOf(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

export function fitsIn(length, pos, n) {
  return Number.isInteger(pos) && pos >= 0 && pos + n <= length;
}

/**
 * Text rule: one character per byte up to the first NUL or `count` bytes, trimmed.
 * Null when the buffer (or the work budget) ends before either.
 */
export function readText(bytes, pos, count, work) {
  if (!Number.isInteger(pos) || pos < 0) return null;
  const end = pos + count;
  const avail = Math.min(end, bytes.length, pos + Math.max(work.left, 0));
  const nul = pos < avail ? bytes.subarray(pos, avail).indexOf(0) : -1;
  const stop = nul >= 0 ? pos + nul : avail;
  if (!spendWork(work, stop - pos + 1) || (nul < 0 && avail < end)) return null;
  let s = '';
  for (let p = pos; p < stop; p += 8192) {
    s += String.fromCharCode.apply(null, bytes.subarray(p, Math.min(stop, p + 8192)));
  }
  return s.trim();
}

export function fourCC(bytes, pos) {
  return String.fromCharCode(bytes[pos], bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]);
}
