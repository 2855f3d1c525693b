// Background metadata scan: reads capture times, positions and sizes from the
// current photo outward, a few photos at a time, and keeps bursts and places
// up to date as it goes. A newer scan drops an older one at its next step.

import { announce, settled } from '../core/changes.js';
import { getSetting } from '../core/settings-store.js';
import { outwardOrder } from '../core/outward.js';
import { BG_CHUNK, FIRST_LOAD, bgYield, userIsActing } from '../library/background.js';
import { computeBursts } from '../library/bursts.js';
import { pickedFolderOpen } from '../library/opened-source.js';
import { addToCluster, placeFilter, resetPlaces } from '../library/places.js';
import { itemByKey, items } from '../library/records.js';
import { beginScanProgress, endScan, nextScan, scanProgress, scanToken } from '../library/scan-state.js';
import { applyFilter, current, currentKey, isSet, resortKeepingCurrent } from '../library/view-list.js';
import { autoLoadFavListFromFolder } from '../marks/list-file.js';
import { parseDateMs, setFullDims } from '../metadata/display-lines.js';
import { mergeOverPreview, parseExif, prefetchMetadata, primaryRawFile, rawCachePrefix } from '../metadata/read.js';
import { forgetFilmSig, renderFilmstrip } from './filmstrip.js';
import { extractRawPreview } from './raw-preview.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */

const LOOK_AHEAD = 32; // photos whose heads are asked for in one go, ahead of their reads
// Progress, bursts and places are redrawn at most this often while chunks follow each other: a
// redraw per chunk asks for a frame per chunk, and where an idle period follows each frame that
// holds the scan to one chunk per frame.
const SHOW_EVERY_MS = 100;
let shownAt = -Infinity;

/** Scans again once a staged load has read every file. */
export function restartScan() {
  scanGps(nextScan());
}

const present = (v) => v !== null && v !== undefined && v !== '';

/** A RAW body that names neither camera nor date nor position. */
const lacksScanFields = (r) => !present(r.make) && !present(r.model) && !present(r.datetime) && !present(r.lat);

/** A RAW body's record, completed from its embedded preview when it lacks the scan's fields. */
async function completeFromPreview(item, body, token) {
  if (!lacksScanFields(body) || token !== scanToken) return body;
  try {
    const preview = await extractRawPreview(item);
    if (!preview || token !== scanToken) return body;
    return mergeOverPreview(await parseExif(preview, `prev:${item.key}`, 'scan'), body);
  } catch (_) {
    return body;
  }
}

/**
 * The read that gives a photo's metadata: its JPEG, else its primary RAW file under the RAW key.
 * @returns {[any, string?]} parseExif's arguments
 */
function scanRead(item) {
  if (item.jpg) return [item.jpg];
  const raw = primaryRawFile(item);
  return [raw, rawCachePrefix(raw) + item.key];
}

/** The photo's metadata and the file whose time stands in for a missing date. */
async function readScanMetadata(item, token) {
  const [file, key] = scanRead(item);
  const ex = await parseExif(file, key, 'scan');
  return { ex: item.jpg ? ex : await completeFromPreview(item, ex, token), file };
}

/** A position on the globe, else null; 0, 0 is one. */
function positionOf(ex) {
  const { lat, lon } = ex;
  if (typeof lat !== 'number' || typeof lon !== 'number') return null;
  if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) return null;
  return { lat, lon };
}

/**
 * Reads one photo's metadata and records its size, make, time and position;
 * records nothing once the scan of token has been superseded.
 * @param {PhotoItem} item
 * @param {number} [token]
 */
export async function scanOneItem(item, token = scanToken) {
  try {
    const { ex, file } = await readScanMetadata(item, token);
    // Superseded, or the photo was taken off the list meanwhile.
    if (token !== scanToken || itemByKey(item.key) !== item) return;
    setFullDims(item, ex);
    if (typeof ex.make === 'string' && ex.make && !item.exMake) item.exMake = ex.make;
    item.ts = parseDateMs(ex.datetime) || (file && file.lastModified) || 0;
    const gps = positionOf(ex);
    if (gps) {
      item.gps = gps;
      addToCluster(item);
    }
  } catch (_) {
    // unreadable: the photo takes its file time when the scan ends
  }
}

/**
 * The bursts grow with the times read; their list, the places and the progress follow in the
 * render pass, at once when the user is acting (the next chunk waits for the pause), else at most
 * every 100 ms.
 */
export function refreshScanDerived() {
  computeBursts();
  const now = Date.now();
  if (now - shownAt < SHOW_EVERY_MS && !userIsActing()) return;
  shownAt = now;
  announce('progress');
}

/** The JPEG's modification time, else the first RAW file's, else 0. */
function fileTime(item) {
  if (item.jpg) return item.jpg.lastModified || 0;
  return (item.raws.length && item.raws[0].file.lastModified) || 0;
}

/** @param {PhotoItem[]} list the photos the scan has read */
function finishScan(list) {
  endScan();
  if (pickedFolderOpen()) autoLoadFavListFromFolder();
  for (const it of list) if (!it.ts) it.ts = fileTime(it);
  computeBursts();
  announce('progress');
  if (getSetting('sortKey') === 'date') resortKeepingCurrent();
  forgetFilmSig();
  renderFilmstrip();
}

/**
 * Reads every photo's metadata, the current photo and its neighbours first;
 * ends at once when scanToken moves past token.
 * @param {number} token
 */
export async function scanGps(token) {
  const live = () => token === scanToken;
  if (!live()) return;
  const list = items.slice();
  const hadPlaceFilter = isSet(placeFilter);
  resetPlaces();
  for (const it of list) {
    delete it.ts;
    delete it.gps;
  }
  beginScanProgress(list.length);
  if (hadPlaceFilter) applyFilter(currentKey());
  announce('progress');

  // The reads start after the pass that shows the current photo, which they then read first.
  await settled();
  if (!live()) return;
  const queue = outwardOrder(list.length, Math.max(0, list.indexOf(current()))).map((i) => list[i]);
  let askedUpTo = 0;
  const readAll = async (from, to) => {
    for (let at = from; at < to; at += 1) {
      if (!live()) return;
      if (at >= askedUpTo) {
        askedUpTo = at + LOOK_AHEAD;
        prefetchMetadata(queue.slice(at, askedUpTo).map(scanRead), 'scan');
      }
      await scanOneItem(queue[at], token);
      if (!live()) return;
      scanProgress.done += 1;
    }
  };
  const firstStage = Math.min(FIRST_LOAD, queue.length);
  await readAll(0, firstStage);
  if (!live()) return;
  refreshScanDerived();
  for (let at = firstStage; at < queue.length; at += BG_CHUNK) {
    await bgYield();
    if (!live()) return;
    await readAll(at, Math.min(queue.length, at + BG_CHUNK));
    if (!live()) return;
    refreshScanDerived();
  }
  finishScan(list);
}
