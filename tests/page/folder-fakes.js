'use strict';
// Two stand-ins for a photo folder, one for each way the page reaches it: the
// host's file service by path, and the browser's folder handles. Both hold
// text files by path ("Sel/a.jpg" below the folder), fail where a test says
// so, and write a file whole or not at all.

const notFound = (what) => Object.assign(new Error(`${what} not found`), { name: 'NotFoundError' });
const denied = (what) => Object.assign(new Error(`${what} denied`), { name: 'NotAllowedError' });

/**
 * The host's fs service over folders and texts by absolute path. A failing
 * path refuses writes and removals and keeps what it holds.
 * @param {string[]} dirs @param {Record<string, string>} texts
 */
function makeHostFs(dirs = [], texts = {}) {
  const folders = new Set(dirs);
  const files = new Map(Object.entries(texts));
  const failing = new Set();
  const parentOf = (p) => p.slice(0, p.lastIndexOf('/')) || '/';
  const needParent = (p) => { if (!folders.has(parentOf(p))) throw notFound(parentOf(p)); };
  const childOf = (dir, p) => p.startsWith(`${dir}/`) && !p.slice(dir.length + 1).includes('/');
  const api = {
    readDir: async (dir) => {
      if (!folders.has(dir)) throw notFound(dir);
      const name = (p) => p.slice(dir.length + 1);
      return [
        ...[...folders].filter((p) => childOf(dir, p)).map((p) => ({ name: name(p), isDirectory: true, isFile: false })),
        ...[...files].filter(([p]) => childOf(dir, p))
          .map(([p, text]) => ({ name: name(p), isDirectory: false, isFile: true, size: Buffer.byteLength(text), mtime: 1 })),
      ];
    },
    exists: async (p) => files.has(p) || folders.has(p),
    readTextFile: async (p, options = {}) => {
      if (!files.has(p)) throw notFound(p);
      const text = files.get(p);
      if (options.maxBytes !== undefined && Buffer.byteLength(text) > options.maxBytes) throw new Error('too large');
      return text;
    },
    writeTextFile: async (p, text) => {
      needParent(p);
      if (failing.has(p)) throw denied(p);
      files.set(p, String(text));
    },
    mkdir: async (p, options = {}) => {
      if (failing.has(p)) throw denied(p);
      if (!options.recursive) needParent(p);
      for (let at = p; at && at !== '/' && !folders.has(at); at = parentOf(at)) folders.add(at);
    },
    copyFile: async (from, to) => {
      if (!files.has(from)) throw notFound(from);
      needParent(to);
      if (failing.has(to)) throw denied(to);
      files.set(to, files.get(from));
    },
    remove: async (p) => {
      if (!files.has(p)) throw notFound(p);
      if (failing.has(p)) throw denied(p);
      files.delete(p);
    },
  };
  return { api, files, folders, failing };
}

/**
 * A folder handle over a tree of texts: {name: text} for files, {name: {...}} for subfolders.
 * Each call of handleTree hands out new handle objects over the same tree, as a second
 * pick of the folder does. Write streams commit on close; a failing name refuses
 * writes and removals. A name holding "/" or "\" is refused, as browsers do.
 */
function makeFolderHandles(tree = {}) {
  const failing = new Set();
  const checkName = (name) => {
    if (/[\\/]/.test(name) || name === '' || name === '.' || name === '..') throw new TypeError(`bad name ${name}`);
  };
  const fileHandle = (dir, name) => ({
    kind: 'file',
    name,
    getFile: async () => {
      if (typeof dir[name] !== 'string') throw notFound(name);
      return new Blob([dir[name]]);
    },
    createWritable: async () => {
      let pending = '';
      return {
        write: async (blob) => {
          if (failing.has(name)) throw denied(name);
          pending += await blob.text();
        },
        close: async () => { dir[name] = pending; },
        abort: async () => { pending = ''; },
      };
    },
    remove: async () => {
      if (typeof dir[name] !== 'string') throw notFound(name);
      if (failing.has(name)) throw denied(name);
      delete dir[name];
    },
  });
  const dirHandle = (dir, name) => ({
    kind: 'directory',
    name,
    async* values() {
      for (const [child, node] of Object.entries(dir)) yield typeof node === 'string' ? fileHandle(dir, child) : dirHandle(node, child);
    },
    getFileHandle: async (child, options = {}) => {
      checkName(child);
      if (typeof dir[child] !== 'string') {
        if (!options.create || child in dir) throw notFound(child);
        dir[child] = '';
      }
      return fileHandle(dir, child);
    },
    getDirectoryHandle: async (child, options = {}) => {
      checkName(child);
      if (!(child in dir)) {
        if (!options.create) throw notFound(child);
        dir[child] = {};
      }
      if (typeof dir[child] === 'string') throw Object.assign(new Error('a file'), { name: 'TypeMismatchError' });
      return dirHandle(dir[child], child);
    },
    removeEntry: async (child) => {
      if (!(child in dir)) throw notFound(child);
      if (failing.has(child)) throw denied(child);
      delete dir[child];
    },
  });
  /** A file of the tree by its path below the folder, or undefined. */
  const text = (rel) => rel.split('/').reduce((node, part) => (node && typeof node === 'object' ? node[part] : undefined), tree);
  return { tree, failing, text, root: (name = 'Shoot') => dirHandle(tree, name), fileHandle: (name) => fileHandle(tree, name) };
}

module.exports = { makeHostFs, makeFolderHandles };
