// Desktop sources: the folder dialog, the launch photo and the staged folder load.

import { announce, follow, passNow } from '../core/changes.js';
import { isPhotoName } from '../core/extensions.js';
import { baseOf } from '../core/format.js';
import { outwardOrder } from '../core/outward.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { T, hostFs } from '../host/bridge.js';
import { splitPath } from '../host/paths.js';
import { updateStats } from '../layout/counters.js';
import {
  bgYield, endByteLoad, resumeByteLoad, setByteLoadDone, startByteLoad, userIsActing,
} from '../library/background.js';
import { compareNames, itemByKey, photoKey } from '../library/records.js';
import { applyFilter, current, stagedLoadDone, stepsOwed, useStagedLoad } from '../library/view-list.js';
import { renderFilmstrip } from '../pipeline/filmstrip.js';
import { askLaunchCopy, takeLaunchCopy } from '../pipeline/launch-copy.js';
import { preloadAround } from '../pipeline/preload.js';
import { restartScan } from '../pipeline/scan.js';
import { autoLoadFavListFromFolder, flushFavListSave, preloadFavListFromFolder } from '../marks/list-file.js';
import { loadEntries, mergeLoadedEntries } from './replace-source.js';
import { folderAccess } from '../library/folder-access.js';
import { desktopLoadToken, endStagedLoad, learnRootRealPath, setRoot } from '../library/opened-source.js';

/** @typedef {import('../library/records.js').FileEntry} FileEntry */
/** @typedef {import('../library/folder-access.js').FolderAccess} FolderAccess */
/** @typedef {import('../library/folder-access.js').FolderFile} FolderFile */

const FIRST_CHUNK_FILES = 9; // files read before the first photos are shown, fewer in a smaller folder
const MERGE_EVERY = 40; // files between merges after the first show

/**
 * While a staged load that has shown its photos still reads: keeps the keys
 * taken off the list from its later merges. Null otherwise.
 * @type {((keys: Set<string>) => void)|null}
 */
let dropFromStagedLoad = null;

/** Photos taken off the list do not come back with the files a running staged load reads later. */
export function forgetStagedKeys(keys) {
  if (dropFromStagedLoad) dropFromStagedLoad(keys);
}

follow('removed', forgetStagedKeys);

/**
 * The folder's photo files from its listing, sorted by base name; sub-folders are not entered.
 * @param {FolderFile[]} listing
 */
function photoListing(listing) {
  return listing.filter((e) => isPhotoName(e.name)).sort((a, b) => compareNames(baseOf(a.name), baseOf(b.name)));
}

/**
 * @param {FolderAccess} folder @param {FolderFile} listed
 * @returns {Promise<FileEntry|null>} the entry of one listed file, null when it cannot be read
 */
async function readListedFile(folder, listed) {
  const file = await folder.read(listed);
  return file ? { file, handle: null, path: listed.path || undefined, relPath: listed.name } : null;
}

/**
 * Opens a folder by path in stages: names first (fixing the total), the list
 * file, then the files from the start name outward; the first photos show
 * after FIRST_CHUNK files, the files read since merge every MERGE_EVERY files.
 * @param {string} dir
 * @param {string} [startName]
 */
async function desktopLoadFolder(dir, startName) {
  flushFavListSave();
  endStagedLoad();
  dropFromStagedLoad = null;
  const token = desktopLoadToken;
  const stale = () => token !== desktopLoadToken;
  try {
    const folder = folderAccess(null, false, dir);
    const listing = await folder.list();
    if (stale()) return;
    const files = photoListing(listing);
    setRoot(null, false, dir);
    if (hostFs('realPath')) learnRootRealPath(T.fs, dir);
    const label = splitPath(dir).name || dir;
    if (!files.length) {
      loadEntries([], label);
      return;
    }
    const folderTotal = new Set(files.map((f) => photoKey(f.name))).size;
    logOp(`フォルダを開いた：${folderTotal}枚`);
    await preloadFavListFromFolder();
    if (stale()) return;

    startByteLoad(folderTotal);
    announce('progress');
    const FIRST_CHUNK = Math.min(FIRST_CHUNK_FILES, files.length);
    const startAt = startName ? Math.max(0, files.findIndex((f) => f.name === startName)) : 0;
    const entries = [];
    const loadedKeys = new Set();
    /** @type {Set<string>} */ const dropped = new Set();
    const kept = (list) => list.filter((entry) => !dropped.has(photoKey(entry.file.name)));
    let shown = false;
    let mergedCount = 0; // entries handed over so far
    const showFirst = () => {
      shown = true;
      mergedCount = entries.length;
      const startKey = startName ? photoKey(startName) : null;
      // The start photo is the first shown, so no decode is spent on a photo passed at once.
      loadEntries(entries.slice(), label, folderTotal, startKey);
      takeLaunchCopy(startKey ? itemByKey(startKey) : null);
      dropFromStagedLoad = (keys) => { for (const key of keys) dropped.add(key); };
      resumeByteLoad(folderTotal);
      useStagedLoad({ mergeRead, moreAfter: (dir) => !loadedKeys.has(photoKey(files[dir > 0 ? files.length - 1 : 0].name)) });
      renderFilmstrip(); // with placeholders for the photos still to read
      updateStats();
      announce('progress');
      const shownAlready = current();
      if (startKey && itemByKey(startKey) && !(shownAlready && shownAlready.key === startKey)) applyFilter(startKey);
      autoLoadFavListFromFolder();
      // The first photos draw in the frame under way rather than the next.
      passNow();
      // The first press comes right after the photo shows: its neighbours are wanted at once.
      preloadAround(0);
    };
    // A merge never lands between the user's presses: while they act, it waits for their pause,
    // unless their presses wait for the photos it would merge.
    const afterUserPause = async () => {
      if (userIsActing() && !stepsOwed()) await bgYield(stepsOwed);
      return !stale();
    };
    const mergeNew = () => {
      mergeLoadedEntries(kept(entries.slice(mergedCount)), label);
      mergedCount = entries.length;
    };
    // The files read since the last merge, merged (at once for presses past the photos merged so far).
    const mergeRead = () => {
      if (stale() || entries.length === mergedCount) return;
      mergeNew();
      announce('progress');
    };

    for (const at of outwardOrder(files.length, startAt)) {
      const key = photoKey(files[at].name);
      if (dropped.has(key)) continue;
      const entry = await readListedFile(folder, files[at]);
      if (!entry) continue;
      entries.push(entry);
      if (!loadedKeys.has(key)) {
        loadedKeys.add(key);
        setByteLoadDone(loadedKeys.size);
      }
      if (!shown) {
        if (entries.length >= FIRST_CHUNK) showFirst();
      } else if (stepsOwed()) {
        mergeRead();
      } else if (entries.length % MERGE_EVERY === 0) {
        if (!(await afterUserPause())) return;
        mergeRead();
        await bgYield(stepsOwed);
        if (stale()) return;
      }
    }

    const finishLoad = () => {
      dropFromStagedLoad = null;
      endByteLoad();
      stagedLoadDone();
      updateStats();
    };
    if (!shown) {
      showFirst();
      finishLoad();
      return;
    }
    if (!(await afterUserPause())) return;
    mergeNew();
    autoLoadFavListFromFolder();
    finishLoad();
    restartScan();
  } catch (_) {
    if (stale()) return;
    logOp('フォルダを開けなかった');
    toast('フォルダを開けませんでした', true);
  }
}

/** Opens the folder of a photo path at that photo. */
export function openDesktopFile(path) {
  if (!path) return;
  const { dir, name } = splitPath(String(path));
  if (!dir) return;
  // The photo's copy is made while its folder is listed.
  askLaunchCopy(String(path));
  desktopLoadFolder(dir, name);
}

/** The desktop folder picker; nothing chosen is no message. */
export async function openViaDesktopDialog() {
  if (!T || !T.dialog || typeof T.dialog.open !== 'function') {
    toast('フォルダを開けませんでした', true);
    return;
  }
  let chosen;
  try {
    chosen = await T.dialog.open({ directory: true, multiple: false, title: '写真フォルダを選択' });
  } catch (_) {
    toast('フォルダを開けませんでした', true);
    return;
  }
  const dir = Array.isArray(chosen) ? chosen[0] : chosen;
  if (dir) await desktopLoadFolder(String(dir));
}
