// Photo records: one per photo key, so a JPEG and the RAW files of the same
// shot form one photo; the key is the photo's identity everywhere. The records
// keep the sort order of the sort settings.

import { getSetting, takeSetting } from '../core/settings-store.js';
import { JPG_EXT, RAW_EXT } from '../core/extensions.js';
import { baseOf, extOf } from '../core/format.js';

/** A photo's identity: the lower-cased base name its JPEG and RAW files share. @param {string} name */
export function photoKey(name) {
  return baseOf(name).toLowerCase();
}

/**
 * A file of a source: a browser File (with its handle in a picked folder) or a
 * file of a desktop folder (with its path).
 * @typedef {File|import('../host/host-file.js').HostFile} PhotoFile
 * @typedef {{file: PhotoFile, handle?: FileSystemFileHandle|null, path?: string, relPath?: string}} FileEntry
 * @typedef {{file: PhotoFile, handle: FileSystemFileHandle|null, name: string, path: string|null, rel: string}} RawEntry
 */

/**
 * One photo: its JPEG and RAW files, then what reading it found out (the RAW
 * preview, the full size in display orientation, the metadata and its focus points).
 * @typedef {object} PhotoItem
 * @property {string} key
 * @property {string} base
 * @property {string} displayName
 * @property {PhotoFile|null} jpg
 * @property {FileSystemFileHandle|null} jpgHandle
 * @property {string|null} jpgPath
 * @property {string|null} jpgRel
 * @property {RawEntry[]} raws
 * @property {number} [ts] capture time, ms
 * @property {{lat: number, lon: number}} [gps] position in signed degrees
 * @property {Blob|null} [prevBlob] the RAW file's embedded preview, upright; null when it has none
 * @property {boolean} [prevFailed]
 * @property {number} [prevW] the preview's displayed size, set when it was decoded
 * @property {number} [prevH]
 * @property {Blob|null} [prevThumbBlob] the file's smallest other embedded JPEG, turned like the preview
 * @property {Promise<Blob|null>} [_prevPromise] the preview's extraction in flight
 * @property {number} [fullW]
 * @property {number} [fullH]
 * @property {object} [_ex] the metadata read last
 * @property {any} [af] focus points of the maker-note readers; undefined until the metadata is read
 * @property {any} [afInfo]
 * @property {boolean} [makerNote]
 * @property {string|null} [exMake]
 * @property {number} [orientation]
 */

/** @type {PhotoItem[]} */ export let items = [];
/** @type {Map<string, PhotoItem>} the records of items by key, replaced with them */ let itemsByKey = new Map();
/** @type {Map<string, number>} each record's rank in the order first read, which breaks ties of the sort */
let readRank = new Map();
/** @type {Map<string, number>} each record's sort time when it took its place */ let placedTs = new Map();
let fullSortDue = false; // a sort left ties in the order they had: the next merge sorts every record

// Digit runs compare by value (IMG_2 < IMG_10); case and accents are ignored.
const NAME_COLLATOR = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
export const compareNames = (a, b) => NAME_COLLATOR.compare(a, b);

/**
 * Pairs files into photos by lower-cased base name; other kinds are skipped.
 * @param {FileEntry[]} entries
 * @returns {PhotoItem[]} sorted by base name, stable
 */
export function buildItems(entries) {
  /** @type {Map<string, PhotoItem>} */
  const byKey = new Map();
  for (const entry of entries) {
    const name = entry.file.name;
    const ext = extOf(name);
    const isJpg = JPG_EXT.includes(ext);
    if (!isJpg && !RAW_EXT.includes(ext)) continue;
    const key = photoKey(name);
    let item = byKey.get(key);
    if (!item) {
      item = { key, base: baseOf(name), displayName: name, jpg: null, jpgHandle: null, jpgPath: null, jpgRel: null, raws: [] };
      byKey.set(key, item);
    }
    const rel = entry.relPath || name;
    if (isJpg) {
      item.jpg = entry.file;
      item.jpgHandle = entry.handle || null;
      item.jpgPath = entry.path || null;
      item.jpgRel = rel;
      item.displayName = name;
    } else {
      item.raws.push({ file: entry.file, handle: entry.handle || null, name, path: entry.path || null, rel });
    }
  }
  return [...byKey.values()].sort((a, b) => compareNames(a.base, b.base));
}

/** Replaces the photo records (as buildItems gives them); they take the present sort order. @param {PhotoItem[]} list */
export function setItems(list) {
  items = list;
  itemsByKey = new Map(list.map((it) => [it.key, it]));
  readRank = new Map(list.map((it, i) => [it.key, i]));
  sortInReadOrder();
}

/** Takes the photos of keys out of the records; the rest keep their order. @param {Set<string>} keys */
export function removeItems(keys) {
  items = items.filter((it) => !keys.has(it.key));
  for (const key of keys) {
    itemsByKey.delete(key);
    placedTs.delete(key);
  }
}

/** @returns {PhotoItem|null} */
export function itemByKey(key) {
  return itemsByKey.get(key) || null;
}

/** Capture time when known, else the JPEG's, else the first RAW file's modification time, else 0. */
function itemTs(item) {
  if (item.ts) return item.ts;
  if (item.jpg && item.jpg.lastModified) return item.jpg.lastModified;
  if (item.raws.length && item.raws[0].file.lastModified) return item.raws[0].file.lastModified;
  return 0;
}

function compareItems(a, b) {
  if (getSetting('sortKey') === 'date') {
    const ta = itemTs(a);
    const tb = itemTs(b);
    if (ta !== tb) return ta < tb ? -1 : 1;
  }
  return compareNames(a.base, b.base);
}

/** Sorts items in place by sortKey and sortDir; desc reverses the tie-break too; the sort is stable. */
export function sortItems() {
  if (!items.length) return;
  const dir = getSetting('sortDir') === 'desc' ? -1 : 1;
  items.sort((a, b) => dir * compareItems(a, b));
  fullSortDue = true;
}

/** The sort order, with ties in the order first read: the order of a rebuild from every file read. */
function compareInReadOrder(a, b) {
  const dir = getSetting('sortDir') === 'desc' ? -1 : 1;
  return dir * compareItems(a, b) || readRank.get(a.key) - readRank.get(b.key);
}

function notePlaced(item) {
  placedTs.set(item.key, itemTs(item));
}

function sortInReadOrder() {
  items.sort(compareInReadOrder);
  placedTs = new Map();
  items.forEach(notePlaced);
  fullSortDue = false;
}

/** Both lists in compareInReadOrder; the merged list, found with a binary search per placed record. */
function mergeInOrder(list, placing) {
  const merged = [];
  let from = 0;
  for (const item of placing) {
    let lo = from;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (compareInReadOrder(list[mid], item) < 0) lo = mid + 1;
      else hi = mid;
    }
    for (let i = from; i < lo; i += 1) merged.push(list[i]);
    merged.push(item);
    from = lo;
  }
  for (let i = from; i < list.length; i += 1) merged.push(list[i]);
  return merged;
}

/** Files read later join a shown photo: a JPEG replaces the JPEG fields and the name, RAW files are appended. */
function joinFiles(item, fresh) {
  if (fresh.jpg) {
    item.jpg = fresh.jpg;
    item.jpgHandle = fresh.jpgHandle;
    item.jpgPath = fresh.jpgPath;
    item.jpgRel = fresh.jpgRel;
    item.displayName = fresh.displayName;
  }
  if (fresh.raws.length) item.raws = item.raws.concat(fresh.raws);
}

/**
 * Adds the files read since the last merge: a file of a known photo joins its
 * record, new photos take their places in the sort order, and a photo whose
 * sort time changed since it was placed moves; the order is the one a rebuild
 * from every file read would give, at the cost of what changed.
 * @param {FileEntry[]} entries
 * @returns {{added: PhotoItem[], joined: boolean}} the new photos, and whether a file joined a known one
 */
export function mergeItems(entries) {
  /** @type {PhotoItem[]} */ const added = [];
  let joined = false;
  for (const fresh of buildItems(entries)) {
    const known = itemsByKey.get(fresh.key);
    if (known) {
      joinFiles(known, fresh);
      joined = true;
    } else {
      added.push(fresh);
      itemsByKey.set(fresh.key, fresh);
      readRank.set(fresh.key, readRank.size);
    }
  }
  if (!added.length && !joined) return { added, joined };
  if (fullSortDue) {
    items = items.concat(added);
    sortInReadOrder();
    return { added, joined };
  }
  const moved = getSetting('sortKey') === 'date' ? new Set(items.filter((it) => itemTs(it) !== placedTs.get(it.key))) : new Set();
  const placing = [...moved, ...added].sort(compareInReadOrder);
  items = mergeInOrder(moved.size ? items.filter((it) => !moved.has(it)) : items, placing);
  placing.forEach(notePlaced);
  return { added, joined };
}

/** @returns {'jpgraw'|'jpg'|'raw'} */
export function compOf(item) {
  if (item.jpg && item.raws.length) return 'jpgraw';
  if (item.jpg) return 'jpg';
  return 'raw';
}

/** Takes the restored sort order; an unknown key or direction leaves that part as it is. Nothing is saved. */
export function setSortOrder(key, dir) {
  if (key === 'name' || key === 'date') takeSetting('sortKey', key);
  if (dir === 'asc' || dir === 'desc') takeSetting('sortDir', dir);
}
