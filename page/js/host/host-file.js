// Files of an opened desktop folder, read from the host by range.

import { JPG_EXT } from '../core/extensions.js';
import { extOf } from '../core/format.js';
import { T } from './bridge.js';

/**
 * A file of the opened folder as the rest of the page reads files: name, size
 * and the disk's modification time come from the listing; bytes are fetched
 * from the host only when read, by range for a slice. The page's memory thus
 * does not grow with the folder.
 */
export class HostFile {
  /**
   * @param {string} path absolute path
   * @param {string} name
   * @param {number} fileSize whole file's size
   * @param {number} lastModified ms since the epoch
   * @param {number} [start] first byte of this view
   * @param {number} [end] end of this view (exclusive)
   * @param {string} [type]
   */
  constructor(path, name, fileSize, lastModified, start = 0, end = fileSize, type) {
    this.path = path;
    this.name = name;
    this.lastModified = lastModified;
    this.fileSize = fileSize;
    this.start = start;
    this.end = end;
    this.type = type !== undefined ? type : (JPG_EXT.includes(extOf(name)) ? 'image/jpeg' : '');
  }

  get size() {
    return this.end - this.start;
  }

  /** Same bounds rules as Blob.slice: negative positions count from the end. */
  slice(start = 0, end = this.size, type = '') {
    const at = (pos) => (pos < 0 ? Math.max(this.size + pos, 0) : Math.min(pos, this.size));
    const from = at(Number(start) || 0);
    const to = Math.max(from, at(Number(end)));
    return new HostFile(this.path, this.name, this.fileSize, this.lastModified,
      this.start + from, this.start + to, type);
  }

  /** @returns {Promise<ArrayBuffer>} */
  async arrayBuffer() {
    if (this.size === 0) return new ArrayBuffer(0);
    // Always by range, whole files too: the host answers long ranges in parallel
    // parts, and the bytes match the size the listing gave.
    const bytes = await T.fs.readFile(this.path, { offset: this.start, length: this.size });
    const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const whole = view.byteOffset === 0 && view.byteLength === view.buffer.byteLength;
    return /** @type {ArrayBuffer} */ (whole ? view.buffer : view.slice().buffer);
  }
}

/**
 * A real Blob of a file, for facilities that take nothing else (image
 * decoding); a HostFile is read whole once, any other file is returned as is.
 */
export async function fileBlob(file) {
  if (!(file instanceof HostFile)) return file;
  return new Blob([await file.arrayBuffer()], { type: file.type });
}
