// The opened folder through the host's file service (desktop build): every
// file by its path. A host without an operation refuses that operation.

import { HostFile } from '../host/host-file.js';
import { joinPath, splitPath } from '../host/paths.js';
import { tr } from '../i18n/translate.js';

/** @typedef {import('./folder-access.js').FolderAccess} FolderAccess */

/**
 * @param {import('../host/bridge.js').HostBridge} bridge
 * @param {string|null} path the folder, or null for photos opened as files
 * @returns {FolderAccess}
 */
export function hostFolder(bridge, path) {
  /** The service's member of this moment. @param {string} op */
  const has = (op) => Boolean(bridge.fs && typeof bridge.fs[op] === 'function');
  /** @param {string} op @returns {any} */
  const call = (op, ...args) => {
    if (!path || !has(op)) return Promise.reject(new Error(`no ${op} here`));
    return bridge.fs[op](...args);
  };
  const at = (/** @type {string} */ name) => joinPath(/** @type {string} */ (path), name);
  /** @param {string} file a path; without the host's check every file counts as present */
  const present = async (file) => !has('exists') || Boolean(await bridge.fs.exists(file));
  const writable = Boolean(path) && has('writeTextFile');
  /** @type {FolderAccess} */
  const folder = {
    name: path ? splitPath(path).name || path : '',
    writable,
    limit: writable ? null : 'desktop-files',
    sameAs: (other) => Boolean(path && other && other.scope().path === path),
    scope: () => ({ path, handle: null }),
    async list() {
      const listing = await call('readDir', path);
      return (Array.isArray(listing) ? listing : [])
        .filter((e) => e && typeof e.name === 'string' && !e.isDirectory)
        .map((e) => ({ name: e.name, path: at(e.name), handle: null, size: e.size, mtime: e.mtime }));
    },
    // Bytes come from the host only when the file is read, by range for a slice.
    async read(file) {
      const size = Number(file.size);
      if (!file.path || !Number.isFinite(size) || size < 0) return null;
      const mtime = Number(file.mtime);
      return new HostFile(file.path, file.name, size, Number.isFinite(mtime) ? mtime : 0);
    },
    exists: async (name) => Boolean(path) && present(at(name)),
    readText: async (name, maxBytes) => String(await call('readTextFile', at(name), { maxBytes })),
    writeText: (name, text) => call('writeTextFile', at(name), text),
    async makeFolder(parts) {
      if (!path) throw new Error('no folder');
      const dest = parts.reduce(joinPath, /** @type {string} */ (path));
      // A folder that cannot be made shows in the copies into it, each one failing.
      try { await call('mkdir', dest, { recursive: true }); } catch (_) { /* see above */ }
      return hostFolder(bridge, dest);
    },
    copy: (file, name) => (file.path ? call('copyFile', file.path, at(name)) : Promise.reject(new Error('no path'))),
    async remove(file) {
      if (!file.path) throw new Error('no path');
      try {
        await call('remove', file.path);
      } catch (err) {
        if (!path || (await present(file.path))) throw err;
      }
    },
    async offer(name, text) {
      // No downloads here: the host's save dialog asks where the file goes.
      const dialog = bridge.dialog;
      if (!dialog || typeof dialog.saveText !== 'function') return { mode: 'failed' };
      try {
        const saved = await dialog.saveText(text, { defaultName: name, title: tr('一覧を .txt で保存') });
        return saved ? { mode: 'download' } : { mode: 'cancelled' };
      } catch (_) {
        return { mode: 'failed' };
      }
    },
  };
  return folder;
}
