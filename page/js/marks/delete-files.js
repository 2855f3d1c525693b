// Removing one photo's files for good from the folder they were listed from
// (never another folder opened since). A file already gone counts as
// removed, so a photo half deleted before can be deleted again.

import { marksFolder } from './sets.js';

/** @typedef {import('../library/records.js').PhotoItem} PhotoItem */
/** @typedef {{ok: number, fail: number}} RemoveCount */

/** The photo's files, JPEG first, as its listing gave them. @param {PhotoItem} it */
function filesOf(it) {
  const files = it.jpg ? [{ name: it.jpg.name, path: it.jpgPath, handle: it.jpgHandle }] : [];
  for (const raw of it.raws) files.push({ name: raw.name, path: raw.path, handle: raw.handle });
  return files;
}

/**
 * Removes every file of one photo, one after another; a failure goes on with the next file.
 * @param {PhotoItem} it
 * @returns {Promise<RemoveCount>}
 */
export async function deleteItemFiles(it) {
  const count = { ok: 0, fail: 0 };
  for (const file of filesOf(it)) {
    try {
      await marksFolder.remove(file);
      count.ok += 1;
    } catch (_) {
      count.fail += 1;
    }
  }
  return count;
}
