// What a bulk copy takes: the kind of files, each favourite's files of that
// kind, and the subfolder name, checked so that it names a folder below the
// opened one on every system.

import { $ } from '../core/dom.js';

/** @typedef {'jpg'|'raw'|'both'} BulkType */
/**
 * A photo's file for a copy: the file, its bare name, its path below the
 * opened folder ("\" between folders) and, in the desktop build, its host path.
 * @typedef {{file: import('../library/records.js').PhotoFile, name: string, rel: string, path: string|null}} BulkFile
 */

export const DEFAULT_SUBFOLDER = 'セレクト';
const BULK_TYPE_LABELS = { jpg: 'JPGのみ', raw: 'RAWのみ', both: '両方' };
// Characters no folder name may hold on Windows, control characters among them.
const FOLDER_NAME_FORBIDDEN_RE = /[<>:"|?*\u0000-\u001f\u007f]/;
// Ends in a dot (so also "." and "..") or a blank: Windows drops those, and the folder would be another.
const FOLDER_NAME_BAD_END_RE = /[.\s]$/;
const DEVICE_NAME_RE = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;

/** @type {BulkType} */ export let bulkType = 'both';
/** The subfolder name last used; offered again when the dialog opens. */ export let lastBulkFolder = DEFAULT_SUBFOLDER;

/** @param {string} type */
export function setBulkType(type) {
  if (type === 'jpg' || type === 'raw' || type === 'both') bulkType = type;
}

export function bulkTypeLabel(type = bulkType) {
  return BULK_TYPE_LABELS[type];
}

/**
 * The photo's files of the kind: its JPEG for "jpg" and "both", its RAW files in order for "raw" and "both".
 * @param {import('../library/records.js').PhotoItem} it
 * @param {BulkType} [type]
 * @returns {BulkFile[]}
 */
export function bulkFilesFor(it, type = bulkType) {
  /** @type {BulkFile[]} */
  const files = [];
  if (type !== 'raw' && it.jpg) {
    files.push({ file: it.jpg, name: it.jpg.name, rel: it.jpgRel || it.jpg.name, path: it.jpgPath });
  }
  if (type !== 'jpg') {
    for (const raw of it.raws) if (raw.file) files.push({ file: raw.file, name: raw.name, rel: raw.rel || raw.name, path: raw.path });
  }
  return files;
}

/**
 * The levels of a subfolder name split at "\" and "/", or null when it is refused:
 * an empty level (a leading separator, a UNC form), a drive, a forbidden
 * character, a bad ending or a device name in any level.
 * @param {string} name
 * @returns {string[]|null}
 */
export function subfolderParts(name) {
  const parts = name.split(/[\\/]/);
  const fits = (part) => part !== '' && !FOLDER_NAME_FORBIDDEN_RE.test(part)
    && !FOLDER_NAME_BAD_END_RE.test(part) && !DEVICE_NAME_RE.test(part);
  return parts.every(fits) ? parts : null;
}

/** The dialog's subfolder name, trimmed, the default when blank; remembered for the next opening. */
export function takeSubfolderName() {
  const input = /** @type {HTMLInputElement|null} */ ($('bulkFolderInput'));
  lastBulkFolder = (input ? input.value : '').trim() || DEFAULT_SUBFOLDER;
  return lastBulkFolder;
}

/** @param {string} name */
export const subfolderRefusedText = (name) => `コピー先フォルダ名「${name}」は使えません。`
  + '「\\」「/」で区切ったどの部分も、空・「.」「..」にせず、< > : " | ? * や制御文字、末尾の点・空白を含めず、'
  + 'CON・NUL・COM1 などの予約名にしないでください。';

export const noFilesOfKindText = () => `選んだ種類（${bulkTypeLabel()}）のファイルが、お気に入りにはありません。`;
