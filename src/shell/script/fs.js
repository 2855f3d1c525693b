// __HOST__.fs: files and folders inside the folders the user opened.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.fs) return;
  const call = (op, args) => host.core.invoke('fs.' + op, args);
  const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));

  // The host's answers travel in small chunks, so a long range goes as a few
  // ranges at once, joined up to the first that comes back short (the end).
  const PART = 4 * 1024 * 1024;
  const MAX_PARTS = 8;
  async function readRange(path, offset, length) {
    const count = Math.min(MAX_PARTS, Math.ceil(length / PART));
    const size = Math.ceil(length / count);
    const parts = await Promise.all(Array.from({ length: count }, (_, i) => call('readFile', {
      path, offset: offset + i * size, length: Math.min(size, length - i * size),
    }).then(asBytes)));
    let total = 0;
    for (const part of parts) {
      total += part.length;
      if (part.length < size) break;
    }
    const joined = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
      if (at >= total) break;
      joined.set(part.subarray(0, total - at), at);
      at += part.length;
    }
    return joined;
  }

  const fs = Object.freeze({
    // Entries {name, isDirectory, isFile, size, mtime}; size and mtime (ms) are
    // missing where the entry could not be read.
    readDir: (path) => call('readDir', { path }),
    // A Uint8Array of the whole file, or of {offset, length} within it;
    // {maxBytes} refuses a longer answer (the host has a maximum of its own).
    readFile: (path, options) => {
      const { offset, length, maxBytes } = options || {};
      const from = offset === undefined ? 0 : offset;
      if (maxBytes === undefined && Number.isSafeInteger(from) && from >= 0 && Number.isSafeInteger(length)
          && length > 2 * PART) {
        return readRange(path, from, length);
      }
      return call('readFile', { path, offset, length, maxBytes }).then(asBytes);
    },
    exists: (path) => call('exists', { path }),
    readTextFile: (path, options) => call('readTextFile', { path, maxBytes: options && options.maxBytes }),
    // The host refuses a NUL character in any argument; say so before the call.
    writeTextFile: (path, text) => (String(text).includes('\0')
      ? Promise.reject(new Error('writeTextFile: the text holds a NUL character'))
      : call('writeTextFile', { path, text: String(text) })),
    mkdir: (path, options) => call('mkdir', { path, recursive: Boolean(options && options.recursive) }),
    copyFile: (from, to) => call('copyFile', { from, to }),
    remove: (path) => call('remove', { path }),
    // The path with the opened folder's links resolved.
    realPath: (path) => call('realPath', { path }),
  });
  Object.defineProperty(host, 'fs', { value: fs, enumerable: true });
})();
