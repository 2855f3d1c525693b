// The favourites list file.
// kivrana-favorites.txt in the opened folder: one favourite per line, its file
// names separated by TAB (JPEG first), CR LF between lines, UTF-8 without BOM.
// Saves are queued one after another, so a later save never loses to an
// earlier one finishing last, and each goes only to the folder whose photos
// are loaded: a staged load opens the new folder before its photos replace
// the old ones, and the old favourites must not land in the new folder's file.

import { toast } from '../i18n/toast.js';
import { byteLoad } from '../library/background.js';
import { itemByKey, items, photoKey } from '../library/records.js';
import { afterFavChange, favPreloadNames, favSet, picked, rememberFavWant } from './sets.js';
import { desktopLoadToken, openedFolder } from '../library/opened-source.js';

export const FAV_LIST_NAME = 'kivrana-favorites.txt';
const FAV_LIST_NAME_OLD = 'お気に入り一覧.txt';
const FAV_SAVE_DELAY_MS = 400;
/** A change waits at most this long for its write, even while changes keep coming. */
const FAV_SAVE_MAX_WAIT_MS = 2000;
/** The most bytes a list file is read with; real lists are a few hundred KB at most. */
const FAV_LIST_MAX_BYTES = 4 * 1024 * 1024;
/** Names holding these cannot be stored: they separate the names and lines of the file. */
const FAV_LIST_SEPARATOR_RE = /[\t\r\n]/;

let favRestoring = false;
/** Favourites the last list text left out, their names holding a separator. */
export let favListLeftOut = 0;
/** The left-out count the last toast named, so auto-saves name each new count once. */
let favLeftOutShown = 0;
/** @type {ReturnType<typeof setTimeout>|null} */ let favSaveTimer = null;
/**
 * Started by the first change not yet written; later changes do not restart it.
 * @type {ReturnType<typeof setTimeout>|null}
 */
let favSaveDeadline = null;
/**
 * The folder whose photos are loaded, set when an opening hands them over.
 * @type {import('../library/folder-access.js').FolderAccess|null}
 */
let favListFolder = null;
/**
 * Names by key of the list read before a staged load; kept in saves for photos not read yet.
 * @type {Map<string, string[]>}
 */
let favListPending = new Map();
/** The last queued list write; each write starts after the one before it ends. */
let favSaveChain = Promise.resolve();

export function favFolderWritable() {
  return openedFolder.writable;
}

/** Where a list save goes now, or null while the loaded photos are not the open folder's. */
export function favSaveFolder() {
  const folder = openedFolder;
  return folder.writable && folder.sameAs(favListFolder) ? folder : null;
}

/** The file names of a photo, JPEG first, then its RAW files in order. */
function photoFileNames(it) {
  const names = it.jpg ? [it.jpg.name] : [];
  for (const raw of it.raws) names.push(raw.name);
  return names;
}

/**
 * The list file's content for the current favourites. While a staged load is
 * still reading, the lines of listed photos not read yet are kept. A photo
 * whose names hold a TAB, CR or LF is left out (counted in favListLeftOut):
 * read back, its name would split into the names of other photos.
 */
export function favListText() {
  const lines = [];
  favListLeftOut = 0;
  for (const key of picked.keys()) {
    const it = itemByKey(key);
    const names = it ? photoFileNames(it) : [];
    if (names.some((name) => FAV_LIST_SEPARATOR_RE.test(name))) favListLeftOut += 1;
    else if (names.length) lines.push(names.join('\t'));
  }
  if (byteLoad.active) {
    for (const [key, names] of favListPending) {
      if (!itemByKey(key) && favPreloadNames.has(key)) lines.push(names.join('\t'));
    }
  }
  return lines.join('\r\n');
}

/**
 * Saves 400 ms after the last change, and at the latest 2 s after the first
 * change not yet written, so marking at a steady pace still reaches the disk.
 */
export function scheduleFavAutoSave() {
  if (favRestoring || !favSaveFolder()) return;
  if (favSaveTimer !== null) clearTimeout(favSaveTimer);
  favSaveTimer = setTimeout(runPendingFavSave, FAV_SAVE_DELAY_MS);
  if (favSaveDeadline === null) favSaveDeadline = setTimeout(runPendingFavSave, FAV_SAVE_MAX_WAIT_MS);
}

/** True when a save was pending; both of its timers are cancelled. */
function takePendingFavSave() {
  if (favSaveTimer === null && favSaveDeadline === null) return false;
  if (favSaveTimer !== null) clearTimeout(favSaveTimer);
  if (favSaveDeadline !== null) clearTimeout(favSaveDeadline);
  favSaveTimer = null;
  favSaveDeadline = null;
  return true;
}

function runPendingFavSave() {
  if (takePendingFavSave()) saveFavListToFolder();
}

/**
 * Runs write after every write queued before it.
 * @template R @param {() => Promise<R>} write @returns {Promise<R>}
 */
export function queueFavWrite(write) {
  const run = favSaveChain.then(write, write);
  favSaveChain = run.then(() => {}, () => {});
  return run;
}

/** Queues the list of this moment for the loaded photos' folder; a failure shows the error toast. */
function saveFavListToFolder() {
  const folder = favSaveFolder();
  if (!folder) return favSaveChain;
  const text = favListText();
  const leftOut = favListLeftOut;
  return queueFavWrite(() => folder.writeText(FAV_LIST_NAME, text))
    .then(() => {
      if (leftOut > 0 && leftOut !== favLeftOutShown) toast(favLeftOutNote(leftOut), true);
      favLeftOutShown = leftOut;
    })
    .catch(() => toast('お気に入り一覧を保存できませんでした', true));
}

/** @param {number} count favourites left out of the list file */
export function favLeftOutNote(count) {
  return `改行やタブを含む名前の写真${count}件は一覧に保存できませんでした`;
}

/**
 * Writes a pending change at once (before another folder opens or the window
 * closes); the promise ends when every queued write has ended.
 */
export function flushFavListSave() {
  runPendingFavSave();
  return favSaveChain;
}

/**
 * The names of a list by key, in their first order: TAB- or line-separated
 * file names, or bare base names; a BOM, blanks and empty lines do not count.
 * @returns {Map<string, string[]>}
 */
function parseFavLines(text) {
  const byKey = new Map();
  for (const line of String(text).split('\n')) {
    for (const raw of line.replace(/\r$/, '').split('\t')) {
      const name = raw.trim();
      const key = photoKey(name);
      if (!key) continue;
      if (!byKey.has(key)) byKey.set(key, []);
      const names = byKey.get(key);
      if (!names.includes(name)) names.push(name);
    }
  }
  return byKey;
}

/** @returns {Map<string, true>} the wanted photo keys */
function parseFavWant(text) {
  return new Map([...parseFavLines(text).keys()].map((key) => [key, true]));
}

/** Marks the loaded photos a list names; never writes the list file. */
export function applyFavListText(text) {
  const want = parseFavWant(text);
  let restored = 0;
  let already = 0;
  favRestoring = true;
  try {
    rememberFavWant(want);
    for (const it of items) {
      if (!want.has(it.key)) continue;
      if (picked.has(it.key)) {
        already += 1;
      } else {
        favSet(it.key, true);
        restored += 1;
      }
    }
  } finally {
    favRestoring = false;
  }
  if (restored > 0) afterFavChange();
  return { restored, already };
}

/** @returns {Promise<string>} the file's text as UTF-8 */
export function readFileText(file) {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file, 'utf-8');
  });
}

/** The new name in any letter case wins over the old name, which must match exactly. */
export function findFavListFile(files) {
  const list = Array.from(files || []);
  return list.find((f) => f.name === FAV_LIST_NAME)
    || list.find((f) => String(f.name).toLowerCase() === FAV_LIST_NAME)
    || list.find((f) => f.name === FAV_LIST_NAME_OLD)
    || null;
}

export async function preloadFavFromFile(file) {
  try {
    rememberFavWant(parseFavWant(await readFileText(file)));
  } catch (_) { /* no list */ }
}

function restoredToast(prefix, name, restored) {
  if (restored > 0) toast(`📥 ${prefix}「${name}」からお気に入りを自動で復元しました：${restored}件`);
}

/** A re-apply started for one opening applies nothing once another has begun. */
function openingToken() {
  return desktopLoadToken;
}

export async function autoLoadFavListFromFile(file) {
  const token = openingToken();
  try {
    const text = await readFileText(file);
    if (token !== openingToken()) return;
    restoredToast('同じフォルダの', file.name, applyFavListText(text).restored);
  } catch (_) { /* no list */ }
}

/**
 * The list file of the opened folder: the new name first, the old one where the new is absent.
 * @param {import('../library/folder-access.js').FolderAccess} folder
 * @returns {Promise<{name: string, text: string}|null>}
 */
async function readFavList(folder) {
  for (const name of [FAV_LIST_NAME, FAV_LIST_NAME_OLD]) {
    try {
      if (!(await folder.exists(name))) continue;
      return { name, text: await folder.readText(name, FAV_LIST_MAX_BYTES) };
    } catch (_) { /* try the next name */ }
  }
  return null;
}

/** Before the opened folder's photos are handed over: the list's photos are wanted as they come. */
export async function preloadFavListFromFolder() {
  favListPending = new Map();
  const token = openingToken();
  try {
    const list = await readFavList(openedFolder);
    if (!list || token !== openingToken()) return;
    favListPending = parseFavLines(list.text);
    rememberFavWant(new Map([...favListPending.keys()].map((key) => [key, true])));
  } catch (_) { /* no list */ }
}

/**
 * Called when the opened folder's photos are handed over (a staged load: when
 * it shows its photos and after its last file): saves may go there from now.
 */
export async function autoLoadFavListFromFolder() {
  const folder = openedFolder;
  favListFolder = folder;
  const token = openingToken();
  try {
    const list = await readFavList(folder);
    if (!list || token !== openingToken()) return;
    restoredToast('フォルダの', list.name, applyFavListText(list.text).restored);
  } catch (_) { /* no list */ }
}
