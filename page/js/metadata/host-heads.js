// File heads from the host (desktop build). The host walks each file's head
// (JPEG, TIFF-based RAW and RAF, CR3) and sends only the bytes the metadata
// reader uses, many files per call; the head is rebuilt here with those bytes
// in place and zeros elsewhere, so the reader parses it exactly as the head
// read whole.

import { T } from '../host/bridge.js';

const UNREADABLE = 0xFFFFFFFF;
const MAX_PATHS_PER_CALL = 64;

/** @typedef {{length: number, ranges: {offset: number, bytes: Uint8Array}[]}} PackedHead */

/** @typedef {'jpeg'|'raw'|'cr3'} HeadKind the reader a head is for, which sets how much of the file it is */

/** The host's operation for each kind of head. */
const HEAD_OPS = { jpeg: 'jpegHeads', raw: 'rawHeads', cr3: 'cr3Heads' };

/** @type {Map<string, Promise<PackedHead|null>>} heads asked for and not yet read, by kind and path */
let asked = new Map();

const askedKey = (kind, path) => `${kind}:${path}`;

/** @param {HeadKind} kind */
export const hostHeadsAvailable = (kind) => Boolean(T && T.metadata && typeof T.metadata[HEAD_OPS[kind]] === 'function');

/** A new source asks afresh. */
export function resetHostHeads() {
  asked = new Map();
}

/**
 * The heads of a packed answer in order; null for a file the host could not read.
 * @param {Uint8Array} answer
 * @returns {(PackedHead|null)[]}
 */
export function unpackHeads(answer) {
  const v = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const u32 = (at) => {
    if (at + 4 > answer.length) throw new Error('metadata: the answer is cut short');
    return v.getUint32(at, true);
  };
  const heads = [];
  for (let p = 0; p < answer.length;) {
    const length = u32(p);
    p += 4;
    if (length === UNREADABLE) {
      heads.push(null);
      continue;
    }
    const count = u32(p);
    p += 4;
    const ranges = [];
    for (let i = 0; i < count; i += 1) {
      const offset = u32(p);
      const n = u32(p + 4);
      p += 8;
      if (p + n > answer.length || offset + n > length) throw new Error('metadata: a range lies outside its head');
      ranges.push({ offset, bytes: answer.subarray(p, p + n) });
      p += n;
    }
    heads.push({ length, ranges });
  }
  return heads;
}

/** @param {PackedHead} packed */
export function rebuildHead(packed) {
  const head = new Uint8Array(packed.length);
  for (const { offset, bytes } of packed.ranges) head.set(bytes, offset);
  return head;
}

/**
 * Asks the host for the heads of the files at paths not asked for yet, in calls of up to 64.
 * @param {HeadKind} kind
 * @param {string[]} paths
 */
export function prefetchHostHeads(kind, paths) {
  const wanted = [...new Set(paths)].filter((path) => !asked.has(askedKey(kind, path)));
  for (let i = 0; i < wanted.length; i += MAX_PATHS_PER_CALL) {
    const batch = wanted.slice(i, i + MAX_PATHS_PER_CALL);
    const heads = T.metadata[HEAD_OPS[kind]](batch).then((answer) => {
      const list = unpackHeads(answer);
      if (list.length !== batch.length) throw new Error('metadata: the answer holds another number of files');
      return list;
    });
    batch.forEach((path, k) => {
      const head = heads.then((list) => list[k]);
      head.catch(() => {}); // a failure reaches whoever reads the head
      asked.set(askedKey(kind, path), head);
    });
  }
}

/**
 * The rebuilt head of the file at path; rejects when the host could not read it.
 * @param {HeadKind} kind
 * @param {string} path
 */
export async function hostHead(kind, path) {
  const key = askedKey(kind, path);
  if (!asked.has(key)) prefetchHostHeads(kind, [path]);
  const packed = await asked.get(key);
  asked.delete(key);
  if (!packed) throw new Error(`metadata: ${path} could not be read`);
  return rebuildHead(packed);
}
