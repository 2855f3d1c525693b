// Text files written into the opened folder, else offered as a download.

import { T, desktopMode, hostFs } from '../host/bridge.js';
import { tr } from '../i18n/translate.js';
import { joinPath, splitPath } from '../host/paths.js';
import { rootHandle, rootName, rootPath, rootWritable } from '../library/opened-source.js';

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

/**
 * Hands the text out as a file. The desktop build asks where to save it in the
 * host's save dialog (there is no download there); the browser downloads it.
 * @returns {Promise<{mode: 'download'}|{mode: 'cancelled'}|{mode: 'failed'}>}
 */
export async function offerDownload(name, text) {
  if (desktopMode) {
    if (!T || !T.dialog || typeof T.dialog.saveText !== 'function') return { mode: 'failed' };
    try {
      const saved = await T.dialog.saveText(text, { defaultName: name, title: tr('一覧を .txt で保存') });
      return saved ? { mode: 'download' } : { mode: 'cancelled' };
    } catch (_) {
      return { mode: 'failed' };
    }
  }
  const url = URL.createObjectURL(new Blob([text], { type: TEXT_TYPE }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
  return { mode: 'download' };
}

/**
 * Writes a text file into the root of the opened folder, else offers it as a download.
 * @returns {Promise<{mode: 'folder', folder: string}|{mode: 'download'|'cancelled'|'failed'}>}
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
  return offerDownload(name, text);
}
