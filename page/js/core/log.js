// Operation and error log.
// Both logs live in memory and are stored after every entry, so the next run
// can still hand the previous run's entries to a feedback report. Messages are
// fixed texts with counts and values; sources and stack lines keep only file
// names, never the folders (and user names) of local paths.

export const APP_VERSION = '1.19';
const OPLOG_KEY = 'kv_oplog_v1';
const OPLOG_MAX = 150;
const ERRLOG_MAX = 50;
const ERR_HEAD_MAX = 500; // UTF-16 code units
const ERR_STACK_LINES = 8;
const ERR_STACK_MAX = 1200; // UTF-16 code units

/** @type {string[]} */ export let opLog = [];
/** @type {string[]} */ export let errLog = [];
/** @type {string[]} */ export let prevOpLog = [];
/** @type {string[]} */ export let prevErrLog = [];

/** Local time as YYYY-MM-DD hh:mm:ss. */
export function logStamp() {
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
