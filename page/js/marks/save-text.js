// Text files written into the opened folder, else offered as a download.

import { T, desktopMode, hostFs } from '../host/bridge.js';
import { joinPath, splitPath } from '../host/paths.js';
import { rootHandle, rootName, rootPath, rootWritable } from '../sources/root.js';

const DOWNLOAD_URL_LIFE_MS = 2000;
const TEXT_TYPE = 'text/plain;charset=utf-8';

/** Creates or replaces a file in a folder handle; a failed write leaves the old file. */
export async function writeHandleText(dirHandle, name, text) {
  const fileHandle = await dirHandle.getFileHandle(name, { create: true });
  const stream = await fileHandle.createWritable();
  try {
    await stream.write(new Blob([text], { type: TEXT_TYPE }));
    await stream.close();
  } catch (err) {
    try { await stream.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
}

export function offerDownload(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: TEXT_TYPE }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
}

/**
 * Writes a text file into the root of the opened folder, else offers it as a download.
 * @returns {Promise<{mode: 'folder', folder: string}|{mode: 'download'}>}
 */
export async function saveTextAuto(name, text) {
  if (desktopMode && rootPath && hostFs('writeTextFile')) {
    try {
      await T.fs.writeTextFile(joinPath(rootPath, name), text);
      return { mode: 'folder', folder: splitPath(rootPath).name || rootPath };
    } catch (_) { /* offered as a download */ }
  }
  if (!desktopMode && rootHandle && rootWritable) {
    try {
      await writeHandleText(rootHandle, name, text);
      return { mode: 'folder', folder: rootName || rootHandle.name || '開いているフォルダ' };
    } catch (_) { /* offered as a download */ }
  }
  offerDownload(name, text);
  return { mode: 'download' };
}
