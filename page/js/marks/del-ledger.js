// Where a deletion mark was made. Camera numbers repeat from folder to folder,
// so a mark comes back only on the same photo: in the same folder path, the
// same picked folder, or, for files from an input or a drop, a file of the
// same name, size and modification time.

/**
 * @typedef {import('../library/folder-access.js').FolderScope} MarkScope
 * @typedef {{scope: MarkScope, files: string[]}} MarkStamp
 */

/** @param {import('../library/records.js').PhotoFile} file */
const fileSignature = (file) => `${file.name}\u0000${file.size}\u0000${file.lastModified || 0}`;

/** @param {import('../library/records.js').PhotoItem} it */
function photoSignatures(it) {
  const files = it.jpg ? [it.jpg] : [];
  for (const raw of it.raws) if (raw.file) files.push(raw.file);
  return files.map(fileSignature);
}

/** @param {import('../library/records.js').PhotoItem} it @param {MarkScope} scope @returns {MarkStamp} */
export function stampOf(it, scope) {
  return { scope, files: photoSignatures(it) };
}

/**
 * Whether a stamp was made on this photo of this source.
 * @param {MarkStamp} stamp
 * @param {import('../library/records.js').PhotoItem|null} it
 * @param {MarkScope} scope
 */
export function stampFits(stamp, it, scope) {
  if (scope.path) return stamp.scope.path === scope.path;
  if (scope.handle) return stamp.scope.handle === scope.handle;
  if (!it) return false;
  const own = new Set(photoSignatures(it));
  return stamp.files.some((sig) => own.has(sig));
}

/**
 * A folder picked again comes as a new handle: stamps made under a handle of
 * the same folder take the new one.
 * @param {Iterable<MarkStamp>} stamps
 */
export async function followFolderHandle(stamps, handle) {
  const scopes = new Set([...stamps].map((stamp) => stamp.scope));
  for (const scope of scopes) {
    if (!scope.handle || scope.handle === handle || typeof scope.handle.isSameEntry !== 'function') continue;
    try {
      if (await scope.handle.isSameEntry(handle)) scope.handle = handle;
    } catch (_) { /* not comparable: another folder */ }
  }
}
