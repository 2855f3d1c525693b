// Text files written into the opened folder, else handed out the build's way.

import { openedFolder } from '../library/opened-source.js';

/**
 * Hands the text out as a file: a download in the browser build, the host's
 * save dialog in the desktop build (there is no download there).
 * @returns {Promise<{mode: 'download'}|{mode: 'cancelled'}|{mode: 'failed'}>}
 */
export function offerDownload(name, text) {
  return openedFolder.offer(name, text);
}

/**
 * Writes a text file into the root of the opened folder, else offers it as a download.
 * @returns {Promise<{mode: 'folder', folder: string}|{mode: 'download'|'cancelled'|'failed'}>}
 */
export async function saveTextAuto(name, text) {
  const folder = openedFolder;
  if (folder.writable) {
    try {
      await folder.writeText(name, text);
      return { mode: 'folder', folder: folder.name };
    } catch (_) { /* offered as a download */ }
  }
  return offerDownload(name, text);
}
