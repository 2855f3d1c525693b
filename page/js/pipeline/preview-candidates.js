// The embedded JPEGs a RAW file's preview is chosen from, largest first,
// found in no more of the file than the metadata reader reads. In the
// desktop build the host cuts them out of the file, so only their bytes reach
// the page.

import { T } from '../host/bridge.js';
import { HostFile } from '../host/host-file.js';
import { WHOLE_PASS_MAX_BYTES } from '../metadata/read.js';
import { scanEmbeddedJpegs } from './embedded-jpegs.js';

export const MAX_DECODE_TRIES = 6;

/** @typedef {import('./embedded-jpegs.js').JpegSegment} JpegSegment */

/** A whole file of the opened desktop folder, whose JPEGs the host can cut out. */
const hostCuts = (file) => file instanceof HostFile && file.start === 0 && file.end === file.fileSize
  && Boolean(T && T.metadata && typeof T.metadata.rawPreview === 'function');

/**
 * The JPEGs tried as the preview (at most six, largest first, equal sizes in
 * file order), then the smallest of the others: the thumbnail source.
 * @returns {Promise<Blob[]>}
 */
export async function previewCandidates(file) {
  if (hostCuts(file)) return unpackCandidates(await T.metadata.rawPreview(file.path));
  const searched = file.size > WHOLE_PASS_MAX_BYTES ? file.slice(0, WHOLE_PASS_MAX_BYTES) : file;
  const bytes = new Uint8Array(await searched.arrayBuffer());
  const bySize = scanEmbeddedJpegs(bytes).sort((a, b) => b.size - a.size);
  const kept = bySize.length > MAX_DECODE_TRIES + 1 ? [...bySize.slice(0, MAX_DECODE_TRIES), bySize[bySize.length - 1]] : bySize;
  return kept.map((segment) => jpegBlob(bytes.subarray(segment.start, segment.end)));
}

const jpegBlob = (bytes) => new Blob([bytes], { type: 'image/jpeg' });

/**
 * The host's answer, little-endian: the number of JPEGs, then each one's length and bytes.
 * @param {Uint8Array} answer
 */
export function unpackCandidates(answer) {
  const v = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const u32 = (at) => {
    if (at + 4 > answer.length) throw new Error('rawPreview: the answer is cut short');
    return v.getUint32(at, true);
  };
  const count = u32(0);
  const blobs = [];
  let p = 4;
  for (let k = 0; k < count; k += 1) {
    const n = u32(p);
    p += 4;
    if (p + n > answer.length) throw new Error('rawPreview: a JPEG runs past the answer');
    blobs.push(jpegBlob(answer.subarray(p, p + n)));
    p += n;
  }
  return blobs;
}
