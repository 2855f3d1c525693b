// Photo sources and folder loading: the host bridge, pickers, inputs, drop,
// the one entry into the photo library and the desktop staged folder load.

import {
  FIRST_LOAD, JPG_EXT, applyFilter, bgYield, buildItems, compOf, compareNames, current, endByteLoad, isPhotoName,
  itemByKey, items, logOp, photoKey, renderPlaces, resetLibrary, resetScan, restartScan, resumeByteLoad, scanGps,
  scanToken, setByteLoadDone, setItems, startByteLoad, updateLoadIndicator, updateStats,
} from './library.js';
import {
  autoLoadFavListFromFile, autoLoadFavListFromFolder, carryOverMarks, desktopAutoLoadFavList, findFavListFile,
  flushFavListSave, preloadFavFromFile, preloadFavListDesktop, preloadFavListFromHandle, resetMarks, showCopyNotice,
} from './marks.js';
import { resetMetadata } from './metadata.js';
import { resetPipeline } from './pipeline.js';
import { $, baseOf, click, extOf, toast } from './shared.js';
import { resetViewer, restoreZoom, zoomState } from './viewer.js';

// ---- Host bridge -------------------------------------------------------------

/** The host's script interface, or null in the browser build. */
export const HOST_API = typeof __HOST__ !== 'undefined' && __HOST__ ? __HOST__ : null;
export const desktopMode = HOST_API !== null;

/**
 * @typedef {{invoke: Function|null, opener: any, shell: any, fs: any, dialog: any,
 *   updater: any, proc: any, win: any, app: any}} HostBridge
 * @param {any} api
 * @returns {HostBridge}
 */
function makeHostBridge(api) {
  const core = api.core || null;
  return {
    invoke: core && typeof core.invoke === 'function' ? core.invoke.bind(core) : null,
    opener: api.opener || null,
    shell: api.shell || null,
    fs: api.fs || null,
    dialog: api.dialog || null,
    updater: api.updater || null,
    proc: api.process || null,
    win: api.window || null,
    app: api.app || null,
  };
}

/** @type {HostBridge|null} */
export const T = desktopMode ? makeHostBridge(HOST_API) : null;

export const hostFs = (op) => (T && T.fs && typeof T.fs[op] === 'function' ? T.fs : null);

// ---- Source state --------------------------------------------------------------

export let rootHandle = null;
export let rootName = '';
export let rootWritable = false;
/** @type {string|null} */ export let rootPath = null;
let sourceLabel = 'フォルダ未選択';
export let desktopLoadToken = 0;

/** Ends a staged load that is still running: it drops out at its next wait. */
function endStagedLoad() {
  desktopLoadToken += 1;
}

// ---- Paths ---------------------------------------------------------------------

const DRIVE_ROOT_RE = /^[A-Za-z]:[\\/]$/;

/** Joins with "\" when the folder path has one, else "/", never doubling a trailing separator. */
export function joinPath(dir, name) {
  if (!dir) return name;
  if (/[\\/]$/.test(dir)) return dir + name;
  return dir + (dir.includes('\\') ? '\\' : '/') + name;
}

/**
 * Splits at the last "/" or "\". A root keeps its separator ("/", "C:\"), so
 * the folder part still names that root when it is listed or joined again.
 * @returns {{dir: string, name: string}}
 */
export function splitPath(path) {
  const s = String(path);
  const at = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
  if (at < 0) return { dir: '', name: s };
  const head = s.slice(0, at + 1);
  const dir = at === 0 || DRIVE_ROOT_RE.test(head) ? head : s.slice(0, at);
  return { dir, name: s.slice(at + 1) };
}

/** Path below the chosen folder with "\" between folders; the bare name otherwise. */
function relFromFile(file) {
  const rel = file.webkitRelativePath;
  if (!rel) return file.name;
  return rel.split('/').slice(1).join('\\');
}

/** The runtime's file handles can write (a writable stream). */
function fsWriteSupported() {
  return typeof FileSystemFileHandle !== 'undefined' &&
    typeof FileSystemFileHandle.prototype.createWritable === 'function';
}

// ---- Replacing the source ----------------------------------------------------------

export function hideElement(id) {
  const el = $(id);
  if (el) el.hidden = true;
}

function showEmptySource() {
  toast('JPG／RAWの写真が見つかりませんでした', true);
  document.body.classList.remove('has-files');
  for (const id of ['stage', 'underbar', 'hSplit', 'filmstrip']) hideElement(id);
  updateStats();
  renderPlaces();
}

/**
 * Replaces the loaded source with the photos of entries.
 * @param {FileEntry[]} entries
 * @param {string} label folder label for the top bar, may be empty
 * @param {number} [announced] photo count for the opening message (a staged load's folder total)
 */
function loadEntries(entries, label, announced) {
  endByteLoad();
  resetPipeline();
  resetLibrary(entries);
  resetMarks();
  resetMetadata();
  resetViewer();
  resetScan();

  const count = items.length;
  sourceLabel = label ? `${label}（${count}枚）` : '';
  if (!desktopMode) logOp(`フォルダ／写真を開いた：${count}枚`);
  updateTopName();
  if (!count) {
    showEmptySource();
    return;
  }
  if ((rootHandle && rootWritable) || rootPath) hideElement('copyNotice');
  else showCopyNotice();
  applyFilter();

  const shown = announced || count;
  toast(shown > FIRST_LOAD
    ? `${shown}枚を開きました（最初の数枚から使えます。残りは裏で読み込みます）`
    : `${shown}枚を読み込みました（RAWペアはJPG表示に集約）`);
  scanGps(scanToken);
}

const CHIP_BY_COMP = {
  jpgraw: '<span class="tchip raw">JPG+RAW</span>',
  jpg: '<span class="tchip">JPGのみ</span>',
  raw: '<span class="tchip raw">RAWのみ</span>',
};

/** The top bar names the current photo with its composition chip, else the source. */
export function updateTopName() {
  const nameEl = $('folderName');
  if (!nameEl) return;
  const chips = $('topChips');
  const cur = items.length ? current() : null;
  if (cur) {
    nameEl.textContent = cur.displayName;
    nameEl.title = cur.displayName;
    nameEl.setAttribute('data-no-i18n', '');
    nameEl.classList.add('is-file');
    if (chips) {
      chips.innerHTML = CHIP_BY_COMP[compOf(cur)];
      chips.hidden = false;
    }
    return;
  }
  nameEl.textContent = sourceLabel;
  nameEl.title = sourceLabel;
  nameEl.removeAttribute('data-no-i18n');
  nameEl.classList.remove('is-file');
  if (chips) {
    chips.hidden = true;
    chips.innerHTML = '';
  }
}

// ---- Browser sources -----------------------------------------------------------------

/** Opens a folder with the picker of the build; the folder input where the picker fails. */
async function openViaDirectoryPicker() {
  if (desktopMode) {
    openViaDesktopDialog();
    return;
  }
  if (typeof window.showDirectoryPicker === 'function') {
    try {
      await openPickedFolder();
      return;
    } catch (err) {
      if (err && err.name === 'AbortError') return;
    }
  }
  rootWritable = false;
  const input = $('fileInput');
  if (input) input.click();
}

async function openPickedFolder() {
  const writable = fsWriteSupported();
  const handle = await window.showDirectoryPicker({ mode: writable ? 'readwrite' : 'read' });
  flushFavListSave();
  endStagedLoad();
  const token = desktopLoadToken;
  rootHandle = handle;
  rootName = handle.name;
  rootWritable = writable;
  rootPath = null;
  await preloadFavListFromHandle();
  const entries = [];
  for await (const child of handle.values()) {
    if (child.kind !== 'file' || !isPhotoName(child.name)) continue;
    entries.push({ file: await child.getFile(), handle: child, relPath: child.name });
  }
  // A drop or an input made while the folder was listed has replaced the source.
  if (token !== desktopLoadToken) return;
  loadEntries(entries, handle.name);
  autoLoadFavListFromFolder();
}

/** The inputs and a drop: the list file first, then the photos. */
async function openGivenFiles(files, label) {
  flushFavListSave();
  endStagedLoad();
  rootHandle = null;
  rootWritable = false;
  rootPath = null;
  const listFile = findFavListFile(files);
  if (listFile) await preloadFavFromFile(listFile);
  loadEntries(files.map((file) => ({ file, handle: null, relPath: relFromFile(file) })), label);
  if (listFile) autoLoadFavListFromFile(listFile);
}

function takeInputFiles(input) {
  const files = Array.from(input.files || []);
  input.value = '';
  return files;
}

/**
 * Only the files directly in the chosen folder: a photo of a sub-folder (the
 * copy subfolder above all) would otherwise pair with the original of its name.
 */
function onFolderInput(event) {
  const files = takeInputFiles(event.target);
  const first = files.length ? String(files[0].webkitRelativePath || '') : '';
  const label = first ? first.split('/')[0] : '';
  const own = files.filter((f) => String(f.webkitRelativePath || '').split('/').length <= 2);
  openGivenFiles(own, label);
}

function onFilesInput(event) {
  openGivenFiles(takeInputFiles(event.target), '選択したファイル');
}

export function wireDropTarget() {
  const zone = $('dropzone');
  const setOver = (on) => { if (zone) zone.classList.toggle('over', on); };
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    setOver(true);
  });
  document.addEventListener('dragleave', () => setOver(false));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    setOver(false);
    const files = Array.from((event.dataTransfer && event.dataTransfer.files) || []);
    if (files.length) openGivenFiles(files, 'ドロップしたファイル');
  });
}

export function wireSources() {
  for (const id of ['btnPickDir', 'btnCornerFolder', 'btnVFolder', 'btnEmptyViewFolder']) {
    click(id, () => { openViaDirectoryPicker(); });
  }
  click('btnPickFallback', () => { const input = $('fileInputMulti'); if (input) input.click(); });
  const folderInput = $('fileInput');
  if (folderInput) folderInput.addEventListener('change', onFolderInput);
  const filesInput = $('fileInputMulti');
  if (filesInput) filesInput.addEventListener('change', onFilesInput);
}

// ---- Desktop folder files -------------------------------------------------------------

/**
 * A file of the opened folder as the rest of the page reads files: name, size
 * and the disk's modification time come from the listing; bytes are fetched
 * from the host only when read, by range for a slice. The page's memory thus
 * does not grow with the folder.
 */
export class HostFile {
  /**
   * @param {string} path absolute path
   * @param {string} name
   * @param {number} fileSize whole file's size
   * @param {number} lastModified ms since the epoch
   * @param {number} [start] first byte of this view
   * @param {number} [end] end of this view (exclusive)
   * @param {string} [type]
   */
  constructor(path, name, fileSize, lastModified, start = 0, end = fileSize, type) {
    this.path = path;
    this.name = name;
    this.lastModified = lastModified;
    this.fileSize = fileSize;
    this.start = start;
    this.end = end;
    this.type = type !== undefined ? type : (JPG_EXT.includes(extOf(name)) ? 'image/jpeg' : '');
  }

  get size() {
    return this.end - this.start;
  }

  /** Same bounds rules as Blob.slice: negative positions count from the end. */
  slice(start = 0, end = this.size, type = '') {
    const at = (pos) => (pos < 0 ? Math.max(this.size + pos, 0) : Math.min(pos, this.size));
    const from = at(Number(start) || 0);
    const to = Math.max(from, at(Number(end)));
    return new HostFile(this.path, this.name, this.fileSize, this.lastModified,
      this.start + from, this.start + to, type);
  }

  /** @returns {Promise<ArrayBuffer>} */
  async arrayBuffer() {
    if (this.size === 0) return new ArrayBuffer(0);
    // Always by range, whole files too: the host answers long ranges in parallel
    // parts, and the bytes match the size the listing gave.
    const bytes = await T.fs.readFile(this.path, { offset: this.start, length: this.size });
    const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    return view.byteOffset === 0 && view.byteLength === view.buffer.byteLength ? view.buffer : view.slice().buffer;
  }
}

/**
 * A real Blob of a file, for facilities that take nothing else (image
 * decoding); a HostFile is read whole once, any other file is returned as is.
 */
export async function fileBlob(file) {
  if (!(file instanceof HostFile)) return file;
  return new Blob([await file.arrayBuffer()], { type: file.type });
}

// ---- Desktop staged folder load ----------------------------------------------------------

const FIRST_CHUNK_FILES = 9; // files read before the first photos are shown, fewer in a smaller folder
const MERGE_EVERY = 40; // files between merges after the first show

/** Positions start, start+1, start-1, start+2, start-2, ... within 0 .. n-1. */
function outwardOrder(n, start) {
  const order = n ? [start] : [];
  for (let d = 1; order.length < n; d += 1) {
    if (start + d < n) order.push(start + d);
    if (start - d >= 0) order.push(start - d);
  }
  return order;
}

/**
 * The folder's photo files from its listing, sorted by base name; sub-folders
 * are not entered. A listing entry without a size is a file the host could not read.
 */
function photoListing(listing) {
  const files = (Array.isArray(listing) ? listing : [])
    .filter((e) => e && typeof e.name === 'string' && !e.isDirectory && isPhotoName(e.name));
  return files.sort((a, b) => compareNames(baseOf(a.name), baseOf(b.name)));
}

/** @returns {FileEntry|null} the entry of one listed file, null when it cannot be read */
function readListedFile(dir, listed) {
  const size = Number(listed.size);
  if (!Number.isFinite(size) || size < 0) return null;
  const mtime = Number(listed.mtime);
  const path = joinPath(dir, listed.name);
  const file = new HostFile(path, listed.name, size, Number.isFinite(mtime) ? mtime : 0);
  return { file, handle: null, path, relPath: listed.name };
}

/**
 * Opens a folder by path in stages: names first (fixing the total), the list
 * file, then the files from the start name outward; the first photos show
 * after FIRST_CHUNK files, later ones merge every MERGE_EVERY files.
 * @param {string} dir
 * @param {string} [startName]
 */
async function desktopLoadFolder(dir, startName) {
  if (!hostFs('readDir')) return;
  flushFavListSave();
  endStagedLoad();
  const token = desktopLoadToken;
  const stale = () => token !== desktopLoadToken;
  try {
    const listing = await T.fs.readDir(dir);
    if (stale()) return;
    const files = photoListing(listing);
    rootHandle = null;
    rootWritable = false;
    rootPath = dir;
    const label = splitPath(dir).name || dir;
    if (!files.length) {
      loadEntries([], label);
      return;
    }
    const folderTotal = new Set(files.map((f) => photoKey(f.name))).size;
    logOp(`フォルダを開いた：${folderTotal}枚`);
    await preloadFavListDesktop(dir);
    if (stale()) return;

    startByteLoad(folderTotal);
    updateLoadIndicator();
    const FIRST_CHUNK = Math.min(FIRST_CHUNK_FILES, files.length);
    const startAt = startName ? Math.max(0, files.findIndex((f) => f.name === startName)) : 0;
    const entries = [];
    const loadedKeys = new Set();
    let shown = false;
    const showFirst = () => {
      shown = true;
      loadEntries(entries.slice(), label, folderTotal);
      resumeByteLoad(folderTotal);
      updateStats();
      updateLoadIndicator();
      const startKey = startName ? photoKey(startName) : null;
      if (startKey && itemByKey(startKey)) applyFilter(startKey);
      desktopAutoLoadFavList();
    };

    for (const at of outwardOrder(files.length, startAt)) {
      const entry = readListedFile(dir, files[at]);
      if (!entry) continue;
      entries.push(entry);
      const key = photoKey(files[at].name);
      if (!loadedKeys.has(key)) {
        loadedKeys.add(key);
        setByteLoadDone(loadedKeys.size);
      }
      if (!shown) {
        if (entries.length >= FIRST_CHUNK) showFirst();
      } else if (entries.length % MERGE_EVERY === 0) {
        mergeLoadedEntries(entries.slice(), label);
        updateLoadIndicator();
        await bgYield();
        if (stale()) return;
      }
    }

    const finishLoad = () => {
      endByteLoad();
      updateStats();
    };
    if (!shown) {
      showFirst();
      finishLoad();
      return;
    }
    mergeLoadedEntries(entries, label);
    desktopAutoLoadFavList();
    finishLoad();
    restartScan();
  } catch (_) {
    if (stale()) return;
    logOp('フォルダを開けなかった');
    toast('フォルダを開けませんでした', true);
  }
}

const FILE_FIELDS = ['jpg', 'jpgHandle', 'jpgPath', 'jpgRel', 'displayName', 'raws'];

/**
 * Merges the files read so far into items: shown photos keep their records
 * (and gain files read since), new photos take their marks from the ledgers,
 * and the current photo, zoom and pan stay.
 * @param {FileEntry[]} entries
 * @param {string} label
 */
function mergeLoadedEntries(entries, label) {
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  let added = false;
  let joined = false;
  const merged = buildItems(entries).map((fresh) => {
    const old = itemByKey(fresh.key);
    if (!old) {
      added = true;
      carryOverMarks(fresh.key);
      return fresh;
    }
    if (old.jpg !== fresh.jpg || old.raws.length !== fresh.raws.length) joined = true;
    for (const field of FILE_FIELDS) old[field] = fresh[field];
    return old;
  });
  // A file joining a shown photo changes its composition: the view and counts follow.
  if (!added && !joined) return;
  setItems(merged);
  sourceLabel = `${label}（${items.length}枚）`;
  const zoom = zoomState();
  applyFilter(keepKey);
  if (zoom.s !== 1) restoreZoom(zoom);
  updateTopName();
}

/** Opens the folder of a photo path at that photo. */
function openDesktopFile(path) {
  if (!path) return;
  const { dir, name } = splitPath(String(path));
  if (!dir) return;
  desktopLoadFolder(dir, name);
}

/** The desktop folder picker; nothing chosen is no message. */
async function openViaDesktopDialog() {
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

/** The launch photo's folder, opened at that photo; a failure changes nothing. */
export async function openLaunchFolder() {
  if (!T || !T.invoke) return;
  try {
    const path = await T.invoke('get_launch_file');
    if (typeof path === 'string' && path) openDesktopFile(path);
  } catch (_) { /* no launch photo */ }
}
