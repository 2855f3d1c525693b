// The opened folder through the browser's folder handle (browser build), with
// a download for every text the folder does not take.

/** @typedef {import('./folder-access.js').FolderAccess} FolderAccess */

const DOWNLOAD_URL_LIFE_MS = 2000;
const TEXT_TYPE = 'text/plain;charset=utf-8';

/** Creates or replaces a file in a folder handle through a write stream; a failed write leaves the old file. @param {BlobPart} data */
async function writeThroughStream(dirHandle, name, data) {
  const fileHandle = await dirHandle.getFileHandle(name, { create: true });
  const stream = await fileHandle.createWritable();
  try {
    await stream.write(new Blob([data], { type: TEXT_TYPE }));
    await stream.close();
  } catch (err) {
    try { await stream.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
}

/** The text as a download under the name. */
function download(name, text) {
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
 * @param {any} handle the picked folder, or null for photos from an input or a drop
 * @param {boolean} writable the folder was opened for writing
 * @returns {FolderAccess}
 */
export function handleFolder(handle, writable) {
  const open = () => (handle ? Promise.resolve(handle) : Promise.reject(new Error('no folder')));
  const fileOf = async (/** @type {string} */ name) => (await (await open()).getFileHandle(name)).getFile();
  const canWrite = Boolean(handle) && writable;
  /** @type {FolderAccess} */
  const folder = {
    name: handle ? handle.name || '開いているフォルダ' : '',
    writable: canWrite,
    limit: canWrite ? null : handle ? 'read-only' : 'no-handle',
    sameAs: (other) => Boolean(handle && other && other.scope().handle === handle),
    scope: () => ({ path: null, handle }),
    async list() {
      const files = [];
      for await (const child of (await open()).values()) {
        if (child.kind === 'file') files.push({ name: child.name, path: null, handle: child });
      }
      return files;
    },
    read: async (file) => file.handle.getFile(),
    async exists(name) {
      if (!handle) return false;
      try {
        await handle.getFileHandle(name);
        return true;
      } catch (err) {
        if (err && err.name === 'NotFoundError') return false;
        throw err;
      }
    },
    async readText(name, maxBytes) {
      const file = await fileOf(name);
      if (Number(file.size) > maxBytes) throw new Error('too large');
      return file.text();
    },
    writeText: async (name, text) => writeThroughStream(await open(), name, text),
    async makeFolder(parts) {
      // The handle takes one level; a name with separators is refused.
      if (parts.length !== 1) throw new TypeError('one folder level only');
      return handleFolder(await (await open()).getDirectoryHandle(parts[0], { create: true }), canWrite);
    },
    // the browser build's photos are the files its folder handle or input gave
    copy: async (file, name) => writeThroughStream(await open(), name, /** @type {Blob} */ (file.file)),
    async remove(file) {
      if (!handle) throw new Error('no folder');
      try {
        if (file.handle && typeof file.handle.remove === 'function') await file.handle.remove();
        else if (typeof handle.removeEntry === 'function') await handle.removeEntry(file.name);
        else throw new Error('no way to remove');
      } catch (err) {
        if (!err || err.name !== 'NotFoundError') throw err;
      }
    },
    async offer(name, text) {
      download(name, text);
      return { mode: 'download' };
    },
  };
  return folder;
}
