// One way into the opened folder for both builds, chosen when a source opens:
// the host's file service by path (desktop build), or the picked folder's
// handle with downloads for what it may not write (browser build).

import { T } from '../host/bridge.js';
import { handleFolder } from './handle-folder.js';
import { hostFolder } from './host-folder.js';

/**
 * A file of the opened folder as its listing gave it: the host's path with the
 * size and time it listed (no size: a file it could not read), or the browser's file handle.
 * @typedef {{name: string, file?: import('./records.js').PhotoFile|null, path?: string|null, handle?: any,
 *   size?: number, mtime?: number}} FolderFile
 */
/**
 * The photos' source for the deletion marks: its folder path or picked folder handle, or neither.
 * @typedef {{path: string|null, handle: any}} FolderScope
 */
/**
 * Why the folder cannot be written: opened as single files (desktop build),
 * a folder handle without writing, or no folder handle (browser build).
 * @typedef {'desktop-files'|'read-only'|'no-handle'} FolderLimit
 */
/**
 * @typedef {object} FolderAccess
 * @property {string} name the folder's name as shown
 * @property {boolean} writable files may be written, copied and removed here
 * @property {FolderLimit|null} limit why not, when not writable
 * @property {(other: FolderAccess|null) => boolean} sameAs the same opening of the same folder
 * @property {() => FolderScope} scope a new scope for the marks made on its photos
 * @property {() => Promise<FolderFile[]>} list the files directly in the folder, without its subfolders
 * @property {(file: FolderFile) => Promise<import('./records.js').PhotoFile|null>} read a listed file as the page reads files; null when it cannot be read
 * @property {(name: string) => Promise<boolean>} exists false only when the folder says the file is absent
 * @property {(name: string, maxBytes: number) => Promise<string>} readText a file's UTF-8 text; refused above maxBytes
 * @property {(name: string, text: string) => Promise<void>} writeText creates or replaces a file; a failed write leaves the old one
 * @property {(parts: string[]) => Promise<FolderAccess>} makeFolder the subfolder of those levels, made where missing
 * @property {(file: FolderFile, name: string) => Promise<void>} copy a file of the source into this folder, replacing one of that name
 * @property {(file: FolderFile) => Promise<void>} remove deletes a file for good; a file already gone counts as removed
 * @property {(name: string, text: string) => Promise<{mode: 'download'|'cancelled'|'failed'}>} offer hands the text out as a file where the folder is not written
 */

/**
 * The access of the build for a source: a folder path or a picked folder handle, or neither.
 * @param {any} handle @param {boolean} writable @param {string|null} path
 * @returns {FolderAccess}
 */
export function folderAccess(handle, writable, path) {
  return T ? hostFolder(T, path) : handleFolder(handle, writable);
}
