// Reading a photo file's metadata: the part of the file to read, the reader of
// its kind, and the cache for the loaded source.

import { RAW_EXT } from '../core/extensions.js';
import { extOf } from '../core/format.js';
import { HostFile } from '../host/host-file.js';
import { parseCr3Buffer } from './cr3.js';
import { hostHead, hostHeadsAvailable, prefetchHostHeads, resetHostHeads } from './host-heads.js';
import { parseExifBuffer } from './jpeg.js';
import { parseTiffRawBuffer } from './raw-search.js';
import { exifScore } from './score.js';

/** @typedef {import('./tiff.js').ExifResult} ExifResult */

const JPEG_HEAD_BYTES = 262144;
const CR3_HEAD_BYTES = 2097152;
const RAW_HEAD_BYTES = 4194304;
/** @typedef {import('./host-heads.js').HeadKind} HeadKind */
/** How much of a file each reader reads as its head. */
const HEAD_BYTES = { jpeg: JPEG_HEAD_BYTES, cr3: CR3_HEAD_BYTES, raw: RAW_HEAD_BYTES };
const HEAD_KINDS = /** @type {HeadKind[]} */ (Object.keys(HEAD_BYTES));
/** The most the whole-file pass reads, from the start: a sparse or huge file must not fill the memory. */
export const WHOLE_PASS_MAX_BYTES = 134217728;

/** @type {Map<string, ExifResult>} cache key → metadata, for the life of the loaded source */
let exifCache = new Map();
/**
 * What a caller takes: 'all' the whole record; 'scan' what the background scan
 * records (make, model, date, orientation, sizes, position), which a JPEG
 * reads without the rest of the EXIF table and the maker notes.
 * @typedef {import('./tiff.js').ReadingName} Reading
 */
/** @type {WeakSet<ExifResult>} cached records read for the scan only; a whole reading reads them again */
let partialRecords = new WeakSet();

/** A new source reads its metadata afresh. */
export function resetMetadata() {
  exifCache = new Map();
  partialRecords = new WeakSet();
  resetHostHeads();
}

/** A JPEG's cache key: its name immediately followed by its size. */
function jpegCacheKey(file) {
  return `${file.name}${file.size}`;
}

/** The cached whole metadata of a JPEG, or null when it has not been read whole. */
export function cachedJpegMetadata(file) {
  const cached = exifCache.get(jpegCacheKey(file));
  return cached && !partialRecords.has(cached) ? cached : null;
}

/** The cached record under key when it serves the reading, else undefined. */
function cachedFor(key, /** @type {Reading} */ reading) {
  const cached = exifCache.get(key);
  return cached && (reading === 'scan' || !partialRecords.has(cached)) ? cached : undefined;
}

/** Drops a removed photo's entries under every key form it can have. */
export function dropExifEntries(item) {
  if (item.jpg) exifCache.delete(jpegCacheKey(item.jpg));
  for (const prefix of ['cr3:', 'raw:', 'prev:']) exifCache.delete(prefix + item.key);
}

export function rawCachePrefix(file) {
  return /\.cr3$/i.test(file && file.name || '') ? 'cr3:' : 'raw:';
}

function rawCr3File(item) {
  const raw = (item.raws || []).find((r) => extOf(r.name) === 'cr3');
  return raw ? raw.file : null;
}

export function primaryRawFile(item) {
  if (!item.raws || item.raws.length === 0) return null;
  return rawCr3File(item) || item.raws[0].file;
}

function metadataKind(file, key) {
  if (key.startsWith('prev:')) return 'jpeg';
  const name = typeof file.name === 'string' ? file.name : '';
  if (key.startsWith('cr3:') || /\.cr3$/i.test(name)) return 'cr3';
  if (key.startsWith('raw:') || RAW_EXT.includes(extOf(name))) return 'raw';
  return 'jpeg';
}

async function readFileHead(file, end) {
  return new Uint8Array(await file.slice(0, end).arrayBuffer());
}

/**
 * A whole file of the opened desktop folder, whose head the host can walk.
 * @param {HeadKind} kind
 * @returns {file is HostFile}
 */
function hostWalks(file, kind) {
  return file instanceof HostFile && file.start === 0 && file.end === file.fileSize && hostHeadsAvailable(kind);
}

/**
 * The head a reader parses: walked by the host where it can, else read from the file.
 * @param {HeadKind} kind
 */
async function readHead(file, kind) {
  return hostWalks(file, kind) ? hostHead(kind, file.path) : readFileHead(file, HEAD_BYTES[kind]);
}

/**
 * Has the host walk the heads of these reads ahead of them; only where it can and they are not cached.
 * @param {Array<[Blob|HostFile, string?]>} reads parseExif's arguments
 */
export function prefetchMetadata(reads, /** @type {Reading} */ reading = 'all') {
  const paths = { jpeg: [], raw: [], cr3: [] };
  for (const [file, keyOverride] of reads) {
    const key = keyOverride || jpegCacheKey(file);
    const kind = metadataKind(file, key);
    if (hostWalks(file, kind) && !cachedFor(key, reading)) paths[kind].push(file.path);
  }
  for (const kind of HEAD_KINDS) if (paths[kind].length > 0) prefetchHostHeads(kind, paths[kind]);
}

async function readCr3Metadata(file) {
  const head = parseCr3Buffer(await readHead(file, 'cr3'));
  if (head._cmt3 || file.size <= CR3_HEAD_BYTES) return head;
  return parseCr3Buffer(await readFileHead(file, Math.min(file.size, WHOLE_PASS_MAX_BYTES)));
}

async function readRawMetadata(file) {
  const head = parseTiffRawBuffer(await readHead(file, 'raw'));
  const headScore = exifScore(head);
  if (headScore >= 3 || file.size <= RAW_HEAD_BYTES) return head;
  try {
    const whole = parseTiffRawBuffer(await readFileHead(file, Math.min(file.size, WHOLE_PASS_MAX_BYTES)));
    return exifScore(whole) > headScore ? whole : head;
  } catch (e) {
    return head;
  }
}

/**
 * The metadata of one file, read once per key and reading; never rejects.
 * RAW bodies are always read whole, as their search weighs every field.
 * @param {Blob|import('../host/host-file.js').HostFile} file a file of a source or a RAW file's preview
 * @param {string} [keyOverride] "cr3:", "raw:" or "prev:" + photo key; absent for a JPEG
 * @param {Reading} [reading] what the caller takes
 * @returns {Promise<ExifResult>}
 */
export async function parseExif(file, keyOverride, reading = 'all') {
  const key = keyOverride || jpegCacheKey(file);
  const cached = cachedFor(key, reading);
  if (cached) return cached;
  try {
    const kind = metadataKind(file, key);
    let result;
    if (kind === 'cr3') result = await readCr3Metadata(file);
    else if (kind === 'raw') result = await readRawMetadata(file);
    else result = parseExifBuffer(await readHead(file, 'jpeg'), undefined, reading);
    // A whole record read meanwhile is kept over a partial one.
    const stored = exifCache.get(key);
    if (kind === 'jpeg' && reading === 'scan') {
      if (stored && !partialRecords.has(stored)) return stored;
      partialRecords.add(result);
    }
    exifCache.set(key, result);
    return result;
  } catch (e) {
    return {};
  }
}

/** Every field of the preview, with the RAW body's non-empty fields on top. */
export function mergeOverPreview(preview, raw) {
  const merged = { ...preview };
  for (const [k, v] of Object.entries(raw)) if (v !== null && v !== undefined) merged[k] = v;
  return merged;
}
