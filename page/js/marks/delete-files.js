// Removing one photo's files for good: by path through the host (desktop
// build), or through the file handles of the picked folder (browser build).
// A file already gone counts as removed, so a photo half deleted before can
// be deleted again.

import { T, desktopMode, hostFs } from '../host/bridge.js';
import { markScope } from './sets.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */
/** @typedef {{ok: number, fail: number}} RemoveCount */

/** @param {string|null} path */
async function removeByPath(path) {
  if (!path || !hostFs('remove')) throw new Error('no path');
  try {
    await T.fs.remove(path);
  } catch (err) {
    if (!hostFs('exists') || (await T.fs.exists(path))) throw err;
  }
}

/**
 * Through the handle when it can remove itself, else by name from the folder
 * the loaded photos were listed from (never another folder opened since).
 * @param {any} handle @param {string} name
 */
async function removeByHandle(handle, name) {
  try {
    if (handle && typeof handle.remove === 'function') await handle.remove();
    else if (markScope.handle && typeof markScope.handle.removeEntry === 'function') await markScope.handle.removeEntry(name);
    else throw new Error('no way to remove');
  } catch (err) {
    if (!err || err.name !== 'NotFoundError') throw err;
  }
}

/** The photo's files, JPEG first, each as a removal to run. @param {PhotoItem} it */
function removals(it) {
  const list = [];
  if (it.jpg) list.push(desktopMode ? () => removeByPath(it.jpgPath) : () => removeByHandle(it.jpgHandle, it.jpg.name));
  for (const raw of it.raws) list.push(desktopMode ? () => removeByPath(raw.path) : () => removeByHandle(raw.handle, raw.name));
  return list;
}

/**
 * Removes every file of one photo, one after another; a failure goes on with the next file.
 * @param {PhotoItem} it
 * @returns {Promise<RemoveCount>}
 */
export async function deleteItemFiles(it) {
  const count = { ok: 0, fail: 0 };
  for (const remove of removals(it)) {
    try {
      await remove();
      count.ok += 1;
    } catch (_) {
      count.fail += 1;
    }
  }
  return count;
}
