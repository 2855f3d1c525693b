// Application state and photo library model.

import { tr } from './i18n.js';
import { syncViewChrome } from './layout.js';
import { delCand, picked, renderDelList, renderPickedList, setViewMode, viewMode } from './marks.js';
import { cacheMode, renderFilmstrip } from './pipeline.js';
import { $, baseOf, extOf, fmtSize } from './shared.js';
import { afOn, goTo, showCurrent } from './viewer.js';

// ---- Operation and error log --------------------------------------------
// Both logs live in memory and are stored after every entry, so the next run
// can still hand the previous run's entries to a feedback report. Messages are
// fixed texts with counts and values; sources and stack lines keep only file
// names, never the folders (and user names) of local paths.

const APP_VERSION = '1.19';
const OPLOG_KEY = 'kv_oplog_v1';
const OPLOG_MAX = 150;
const ERRLOG_MAX = 50;
const ERR_HEAD_MAX = 500; // UTF-16 code units
const ERR_STACK_LINES = 8;
const ERR_STACK_MAX = 1200; // UTF-16 code units

/** @type {string[]} */ let opLog = [];
/** @type {string[]} */ let errLog = [];
/** @type {string[]} */ let prevOpLog = [];
/** @type {string[]} */ let prevErrLog = [];

/** Local time as YYYY-MM-DD hh:mm:ss. */
function logStamp() {
  const d = new Date();
  const pad2 = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ` +
    `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

// The folder part of a URL or path that starts a word (after a blank, "(", "@" or
// a quote): scheme://host/dirs/, drive:\dirs\, /dirs/ or dirs\. Anchoring at word
// starts keeps the scan linear on long texts without slashes.
const LOG_PATH_PREFIX_RE =
  /(?<=^|[\s(@'"`])(?:[a-z][a-z0-9+.-]*:\/\/[^\s/\\()]*|[a-z]:)?(?:[^\s/\\()@'"`]*[/\\])+/gi;

/** Keeps only the last segment of every URL or path in text: "file:///home/a/x.html:3:1" -> "x.html:3:1". */
function keepFileNames(text) {
  return String(text).replace(LOG_PATH_PREFIX_RE, '');
}

function persistLogs() {
  try {
    localStorage.setItem(OPLOG_KEY, JSON.stringify({ entries: opLog, errors: errLog }));
  } catch (_) { /* storage unavailable or full: the logs stay in memory */ }
}

function appendLogEntry(list, entry, max) {
  list.push(entry);
  while (list.length > max) list.shift();
  persistLogs();
}

/** Records an operation; never throws. @param {*} message */
export function logOp(message) {
  try {
    appendLogEntry(opLog, `[${logStamp()}] ${String(message)}`, OPLOG_MAX);
  } catch (_) { /* logging never breaks the page */ }
}

/**
 * Records an uncaught error; never throws.
 * @param {string} kind "window.onerror" or "unhandledrejection"
 * @param {*} message
 * @param {*} [stack]
 */
function logErr(kind, message, stack) {
  try {
    const head = (message == null ? '' : String(message)).slice(0, ERR_HEAD_MAX);
    let entry = `[${logStamp()}] ${kind}: ${head}`;
    if (stack) {
      const lines = String(stack).split('\n').slice(0, ERR_STACK_LINES).map(keepFileNames);
      entry += `\n${lines.join('\n').slice(0, ERR_STACK_MAX)}`;
    }
    appendLogEntry(errLog, entry, ERRLOG_MAX);
  } catch (_) { /* logging never breaks the page */ }
}

/** Reads the previous run's stored logs; anything malformed leaves them empty. */
function readPrevLogs() {
  prevOpLog = [];
  prevErrLog = [];
  try {
    const saved = JSON.parse(localStorage.getItem(OPLOG_KEY));
    if (!saved || typeof saved !== 'object') return;
    if (Array.isArray(saved.entries)) prevOpLog = saved.entries.slice(-OPLOG_MAX);
    if (Array.isArray(saved.errors)) prevErrLog = saved.errors.slice(-ERRLOG_MAX);
  } catch (_) { /* no previous logs */ }
}

function onWindowError(message, source, line, column, error) {
  let stack = '';
  if (error && error.stack) stack = error.stack;
  else if (source) stack = `${source}:${line ?? '?'}:${column ?? '?'}`;
  logErr('window.onerror', message, stack);
  return false;
}

function onUnhandledRejection(event) {
  const reason = event ? event.reason : undefined;
  const message = reason && reason.message ? reason.message : String(reason);
  logErr('unhandledrejection', message, reason && reason.stack);
}

export function startLog() {
  readPrevLogs();
  opLog = [];
  errLog = [];
  window.onerror = onWindowError;
  window.addEventListener('unhandledrejection', onUnhandledRejection);
  logOp(`アプリ起動（version ${APP_VERSION}）`);
}

// ---- Photo records ----------------------------------------------------------
// One record per lower-cased base name, so a JPEG and the RAW files of the
// same shot form one photo; the key is the photo's identity everywhere.

export const JPG_EXT = ['jpg', 'jpeg'];
export const RAW_EXT = ['cr3', 'cr2', 'dng', 'nef', 'arw', 'raf', 'orf', 'rw2', 'pef', 'raw'];

/** A photo's identity: the lower-cased base name its JPEG and RAW files share. @param {string} name */
export function photoKey(name) {
  return baseOf(name).toLowerCase();
}

/** @param {string} name */
export const isPhotoName = (name) => JPG_EXT.includes(extOf(name)) || RAW_EXT.includes(extOf(name));

/**
 * @typedef {{file: Blob & {name: string, lastModified: number}, handle?: any, path?: string, relPath?: string}} FileEntry
 * @typedef {{file: any, handle: any, name: string, path: string|null, rel: string}} RawEntry
 * @typedef {{key: string, base: string, displayName: string, jpg: any, jpgHandle: any,
 *   jpgPath: string|null, jpgRel: string|null, raws: RawEntry[], ts?: number}} PhotoItem
 */

/** @type {PhotoItem[]} */ export let items = [];
/** @type {Map<string, PhotoItem>} the records of items by key, replaced with them */ let itemsByKey = new Map();
/** @type {PhotoItem[]} */ export let viewList = [];
export let curIdx = 0;
/** @type {number|null} */ let totalOverride = null;
let sortKey = 'name';
let sortDir = 'asc';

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

/** Replaces the photo records; they take the present sort order. @param {PhotoItem[]} list */
export function setItems(list) {
  items = list;
  itemsByKey = new Map(list.map((it) => [it.key, it]));
  sortItems();
}

/** The records of a new source; the view list stays empty until applyFilter fills it. @param {FileEntry[]} entries */
export function resetLibrary(entries) {
  setItems(buildItems(entries));
  viewList = [];
  curIdx = 0;
}

/** The one way to change the current photo: index i of the view list, clamped. */
export function setCurIdx(i) {
  curIdx = Math.max(0, Math.min(i, viewList.length - 1));
}

/** @returns {PhotoItem|null} */
export function itemByKey(key) {
  return itemsByKey.get(key) || null;
}

/** @returns {PhotoItem|null} */
export function current() {
  return viewList[curIdx] || null;
}

/** Capture time when known, else the JPEG's, else the first RAW file's modification time, else 0. */
function itemTs(item) {
  if (item.ts) return item.ts;
  if (item.jpg && item.jpg.lastModified) return item.jpg.lastModified;
  if (item.raws.length && item.raws[0].file.lastModified) return item.raws[0].file.lastModified;
  return 0;
}

function compareItems(a, b) {
  if (sortKey === 'date') {
    const ta = itemTs(a);
    const tb = itemTs(b);
    if (ta !== tb) return ta < tb ? -1 : 1;
  }
  return compareNames(a.base, b.base);
}

/** Sorts items in place by sortKey and sortDir; desc reverses the tie-break too. */
function sortItems() {
  if (!items.length) return;
  const dir = sortDir === 'desc' ? -1 : 1;
  items.sort((a, b) => dir * compareItems(a, b));
}

function resortKeepingCurrent() {
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  sortItems();
  computeBursts();
  renderBursts();
  applyFilter(keepKey);
}

/** @returns {'jpgraw'|'jpg'|'raw'} */
export function compOf(item) {
  if (item.jpg && item.raws.length) return 'jpgraw';
  if (item.jpg) return 'jpg';
  return 'raw';
}

// ---- View list --------------------------------------------------------------

function compositionFilter() {
  const sel = $('filterSel');
  return sel && sel.value ? sel.value : 'all';
}

function passesComposition(item, comp) {
  if (comp === 'all') return true;
  return compOf(item) === comp;
}

export function isSet(id) {
  return id !== null && id !== undefined;
}

/**
 * Rebuilds viewList through the place, composition and favourites/group
 * filters, positions curIdx (on keepKey when it is still in view) and redraws.
 * @param {string} [keepKey]
 */
export function applyFilter(keepKey) {
  const comp = compositionFilter();
  let list = items;
  if (isSet(placeFilter)) {
    const place = clusters.find((c) => c.id === placeFilter);
    const keys = new Set(place ? place.keys : []);
    list = list.filter((it) => keys.has(it.key));
  }
  list = list.filter((it) => passesComposition(it, comp));
  const group = isSet(groupFilter) ? burstGroups.find((g) => g.id === groupFilter) : null;
  if (viewMode === 'fav') {
    list = list.filter((it) => picked.has(it.key));
  } else if (group) {
    const keys = new Set(group.keys);
    list = list.filter((it) => keys.has(it.key));
  }
  viewList = list === items ? items.slice() : list;
  const at = keepKey !== undefined && keepKey !== null ? viewList.findIndex((it) => it.key === keepKey) : -1;
  setCurIdx(at >= 0 ? at : curIdx);
  renderFilmstrip();
  showCurrent(false);
  updateStats();
}

/** Shows the photo with key, clearing the filters when it is out of view. */
export function jumpToKey(key) {
  if (!items.length) return;
  const at = viewList.findIndex((it) => it.key === key);
  if (at >= 0) {
    goTo(at);
    return;
  }
  placeFilter = null;
  groupFilter = null;
  const sel = $('filterSel');
  if (sel) sel.value = 'all';
  if (viewMode === 'fav') setViewMode('all');
  applyFilter(key);
  renderBursts();
  renderPlaces();
  syncFilterCounts();
}

/** A staged load starts: total photos are listed, none is read yet. */
export function startByteLoad(total) {
  byteLoad = { active: true, done: 0, total };
}

export function setByteLoadDone(done) {
  byteLoad.done = done;
}

/** The staged load's photos are shown: the counters use the folder total while files are still read. */
export function resumeByteLoad(folderTotal) {
  totalOverride = folderTotal;
  byteLoad.active = true;
}

/** The staged load has ended (or a new source replaced it). */
export function endByteLoad() {
  totalOverride = null;
  byteLoad.active = false;
  updateLoadIndicator();
}

/** The folder total of a staged load while it is larger, else the number of photos. */
function totalPhotosCount() {
  return totalOverride !== null && totalOverride > items.length ? totalOverride : items.length;
}

// ---- Counters ---------------------------------------------------------------

function setText(id, text) {
  const el = $(id);
  if (el) el.textContent = String(text);
}

function currentFileSize(item) {
  if (!item) return 0;
  if (item.jpg) return item.jpg.size;
  return item.raws.length ? item.raws[0].file.size : 0;
}

/** Writes every counter; the position counts in items, not in the view. */
export function updateStats() {
  const total = totalPhotosCount();
  setText('statTotal', total);
  setText('statRaw', items.filter((it) => it.raws.length > 0).length);
  setText('statPicked', picked.size);
  setText('favCount', `（${picked.size}）`);
  const cur = current();
  setText('statSize', cur ? fmtSize(currentFileSize(cur)) : '0 MB');

  const pos = cur ? items.indexOf(cur) + 1 : 0;
  const counter = $('counter');
  // Numbers only: no file-derived text reaches the markup.
  if (counter) counter.innerHTML = `<b>${pos || '–'}</b>/ ${total || '–'} 枚`;
  const bar = $('progressBar');
  if (bar) bar.style.width = `${pos && total ? (pos / total) * 100 : 0}%`;
  setText('curOverlayPos', cur ? `${pos} / ${total}` : '');
  setText('delCount', delCand.size ? `（${delCand.size}件）` : '');

  renderPickedList();
  renderDelList();
  syncFilterCounts();
  syncViewChrome();
}

// ---- Sort and filter controls -------------------------------------------------

const COMPOSITION_OPTIONS = [['all', 'すべて'], ['jpg', 'JPGのみ'], ['jpgraw', 'JPG+RAW'], ['raw', 'RAWのみ']];
const SORT_OPTIONS = [['name', 'ファイル名順'], ['date', '撮影日時順']];

function syncSortUI() {
  const sel = $('sortSel');
  if (sel) sel.value = sortKey;
  const btn = $('btnSortDir');
  if (btn) btn.textContent = sortDir === 'desc' ? `${tr('降順')} ↓` : `${tr('昇順')} ↑`;
}

/** Option labels with their counts (none while nothing is loaded); the clear button shows off "all". */
function syncFilterCounts() {
  const sel = $('filterSel');
  if (!sel) return;
  const counts = { all: items.length, jpg: 0, jpgraw: 0, raw: 0 };
  for (const it of items) counts[compOf(it)] += 1;
  const labels = Object.fromEntries(COMPOSITION_OPTIONS);
  for (const option of Array.from(sel.options || [])) {
    if (!(option.value in labels)) continue;
    const count = items.length ? `（${counts[option.value]}）` : '';
    option.textContent = tr(labels[option.value]) + count;
  }
  const clear = $('btnFilterClear');
  if (clear) clear.hidden = compositionFilter() === 'all';
}

function makeOption(value, label) {
  const option = document.createElement('option');
  option.value = value;
  option.textContent = label;
  return option;
}

function makeLabelledButton(id, text, label) {
  const btn = document.createElement('button');
  btn.id = id;
  btn.type = 'button';
  btn.textContent = text;
  btn.title = label;
  btn.setAttribute('aria-label', label);
  return btn;
}

function logSortChange() {
  logOp(`並び順を変更：${sortKey}/${sortDir}`);
}

/** Builds the composition options and the sort controls once, after filterSel. */
export function initSortFilterUI() {
  const sel = $('filterSel');
  if (!sel || $('sortSel')) return;
  sel.replaceChildren(...COMPOSITION_OPTIONS.map(([value, label]) => makeOption(value, label)));
  sel.title = '写真の構成で絞り込み';
  sel.setAttribute('aria-label', '構成フィルター');

  const clear = makeLabelledButton('btnFilterClear', '✕', '絞り込みを解除');
  clear.hidden = true;
  clear.addEventListener('click', () => {
    sel.value = 'all';
    groupFilter = null;
    setCurIdx(0);
    applyFilter();
    renderBursts();
    syncFilterCounts();
  });

  const sortSel = document.createElement('select');
  sortSel.id = 'sortSel';
  sortSel.title = '写真の並び順';
  sortSel.setAttribute('aria-label', '並び順');
  sortSel.append(...SORT_OPTIONS.map(([value, label]) => makeOption(value, label)));
  sortSel.addEventListener('change', () => {
    sortKey = sortSel.value === 'date' ? 'date' : 'name';
    saveKV();
    logSortChange();
    resortKeepingCurrent();
  });

  const dirBtn = makeLabelledButton('btnSortDir', '', '昇順／降順を切り替え');
  dirBtn.addEventListener('click', () => {
    sortDir = sortDir === 'asc' ? 'desc' : 'asc';
    saveKV();
    syncSortUI();
    logSortChange();
    resortKeepingCurrent();
  });

  sel.after(clear, sortSel, dirBtn);
  syncSortUI();
  syncFilterCounts();
}

/** A new composition starts at the head of its view. */
function onCompositionChange() {
  groupFilter = null;
  setCurIdx(0);
  applyFilter();
  renderBursts();
}

export function wireCompositionFilter() {
  const sel = $('filterSel');
  if (sel) sel.addEventListener('change', onCompositionChange);
}

// ---- Background work ----------------------------------------------------------

/** @typedef {{active: boolean, done: number, total: number}} LoadProgress */

export const FIRST_LOAD = 8; // photos scanned at once before the first yield
const BG_CHUNK = 3; // photos per scan chunk after that
const YIELD_BUSY_MS = 200; // background work waits while the last photo change is this recent
const YIELD_POLL_MS = 100;
const YIELD_MAX_WAIT_MS = 3000;
const YIELD_IDLE_TIMEOUT_MS = 250;
const YIELD_NO_IDLE_MS = 20; // where the runtime has no idle callbacks

/** @type {LoadProgress} */ let scanProgress = { done: 0, total: 0, active: false };
/** @type {LoadProgress} */ export let byteLoad = { active: false, done: 0, total: 0 };
export let scanToken = 0;
let burstScanning = false;
let lastInteractAt = 0;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The user has just changed the photo: background work waits a little. */
export function noteInteraction() {
  lastInteractAt = Date.now();
}

/** Waits while the user is switching photos (at most 3 s), then for an idle slot. */
export async function bgYield() {
  const start = Date.now();
  while (Date.now() - lastInteractAt < YIELD_BUSY_MS && Date.now() - start < YIELD_MAX_WAIT_MS) {
    await sleep(YIELD_POLL_MS);
  }
  await new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: YIELD_IDLE_TIMEOUT_MS });
    else setTimeout(resolve, YIELD_NO_IDLE_MS);
  });
}

/** "読み込み中 … 29 / 100 枚（29%）"; '' when neither the folder load nor the scan runs. */
function loadIndicatorText() {
  let p = null;
  if (byteLoad.active && byteLoad.total > 0) p = byteLoad;
  else if (scanProgress.active && scanProgress.total > 0) p = scanProgress;
  if (!p) return '';
  // Multiplied before dividing, so 29 of 100 is 29 % and not 28 %.
  const percent = Math.floor((p.done * 100) / Math.max(1, p.total));
  return `読み込み中 … ${p.done} / ${p.total} 枚（${percent}%）`;
}

export function updateLoadIndicator() {
  const text = loadIndicatorText();
  for (const id of ['loadIndicator', 'viewLoadIndicator']) {
    const el = $(id);
    if (!el) continue;
    el.hidden = !text;
    if (text && el.textContent !== text) el.textContent = text;
  }
}

// Background metadata scan: reads dates and positions from the current photo outward.
// Until it reads anything, a scan ends as soon as it starts, so the indicator clears.
export function scanGps(token) {
  return Promise.resolve().then(() => {
    if (token !== scanToken) return;
    scanProgress.active = false;
    burstScanning = false;
    updateLoadIndicator();
  });
}

// ---- Burst groups and places ------------------------------------------------------

const BURST_GAP_MS = 2000;
/** @type {{id: number, keys: string[], start: number, end: number}[]} */ export let burstGroups = [];
/** @type {Map<string, number>} */ export let itemGroup = new Map();
/** @type {number|null} */ export let groupFilter = null;
/** @type {{id: number, lat: number, lon: number, keys: string[]}[]} */ let clusters = [];
/** @type {number|null} */ let placeFilter = null;

/** Places and bursts of the previous source are gone; a new scan starts over the new photos. */
export function resetScan() {
  clusters = [];
  placeFilter = null;
  scanToken += 1;
  burstGroups = [];
  itemGroup = new Map();
  groupFilter = null;
  burstScanning = true;
  scanProgress = { done: 0, total: items.length, active: true };
  renderBursts();
}

/** Scans again once a staged load has read every file. */
export function restartScan() {
  burstScanning = true;
  scanToken += 1;
  scanGps(scanToken);
}

/** @param {number|null} id */
export function setGroupFilter(id) {
  groupFilter = id;
}

// Rebuilds burstGroups and itemGroup from the photos' capture times.
function computeBursts() {}
// Redraws the burst section of the sidebar.
export function renderBursts() {}
// Redraws the place buttons of the sidebar.
export function renderPlaces() {}
// Shows the first photo of the next (dir 1) or previous (dir -1) burst group.
export function goGroup(dir) {}
// Leaves the burst-group filter.
export function clearGroupFilter() {}

// ---- Saved settings ---------------------------------------------------------------

const KV_KEY = 'kv_settings_v1';

/** The stored settings object, or {} when it is missing, not an object or not JSON. */
export function loadKV() {
  try {
    const value = JSON.parse(localStorage.getItem(KV_KEY));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (_) {
    return {};
  }
}

/** Writes all 18 fields, in their fixed order; storage failures are ignored. */
function saveKV() {
  // Fields whose settings are not built yet are written at their defaults.
  const settings = {
    afOn,
    overlayOn: true,
    pillLocked: false,
    filmOn: true,
    viewFilmOn: true,
    afOpacity: 0.4,
    cacheMode,
    loupeZoom: 1,
    filmRatio: null,
    sideRatio: null,
    sideOpen: true,
    filmCollapsed: false,
    topOpen: true,
    lang: 'auto',
    fontSize: 'm',
    sideLayout: null,
    sortKey,
    sortDir,
  };
  try {
    localStorage.setItem(KV_KEY, JSON.stringify(settings));
  } catch (_) { /* storage unavailable or full: this run keeps its values */ }
}

export function restoreSortSettings(kv) {
  if (kv.sortKey === 'name' || kv.sortKey === 'date') sortKey = kv.sortKey;
  if (kv.sortDir === 'asc' || kv.sortDir === 'desc') sortDir = kv.sortDir;
}
