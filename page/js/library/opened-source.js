// The opened source: its folder (handle or path), whether it is writable, and the token of the opening in progress.

import { folderAccess } from './folder-access.js';
import { useStagedLoad } from './view-list.js';

export let rootHandle = null;
export let rootName = '';
export let rootWritable = false;
/** @type {string|null} */ export let rootPath = null;
/**
 * The desktop folder's path with its links resolved, once the host has told it; else null.
 * @type {string|null}
 */
export let rootRealPath = null;
export let desktopLoadToken = 0;
/** The way into the opened folder, chosen when the source opens. */
export let openedFolder = folderAccess(null, false, null);

/**
 * The source's folder: a picked handle (browser build), a path (desktop build)
 * or neither (files from an input or a drop).
 */
export function setRoot(handle, writable, path) {
  rootHandle = handle;
  if (handle) rootName = handle.name;
  rootWritable = writable;
  rootPath = path;
  rootRealPath = null;
  openedFolder = folderAccess(handle, writable, path);
}

/** Asks the host where the desktop folder lies with its links resolved; kept while that folder stays open. */
export async function learnRootRealPath(fs, path) {
  try {
    const real = await fs.realPath(path);
    if (rootPath === path && typeof real === 'string' && real && real !== path) rootRealPath = real;
  } catch (_) { /* the path alone is scrubbed */ }
}

/** The folder came from the browser's folder picker (a handle): its list file is read again when the scan ends. */
export const pickedFolderOpen = () => Boolean(rootHandle);

/** The opened folder's path as given and with its links resolved, the longer first; none without a path. */
export function openedFolderPaths() {
  return [rootPath, rootRealPath].filter(Boolean).sort((a, b) => b.length - a.length);
}

export function setRootWritable(on) {
  rootWritable = on;
  openedFolder = folderAccess(rootHandle, on, rootPath);
}

/** Ends a staged load that is still running: it drops out at its next wait. */
export function endStagedLoad() {
  desktopLoadToken += 1;
  useStagedLoad(null);
}

/** The top bar's name of the source before any is opened. */
export const NO_SOURCE_LABEL = 'フォルダ未選択';
/** The top bar's name of the source: its label and photo count. */
export let sourceLabel = NO_SOURCE_LABEL;

export function setSourceLabel(label) {
  sourceLabel = label;
}
