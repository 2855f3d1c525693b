// Host paths: Windows and POSIX forms.

const DRIVE_ROOT_RE = /^[A-Za-z]:[\\/]$/;

/** Joins with "\" when the folder path has one, else "/", never doubling a trailing separator. */
export function joinPath(dir, name) {
  if (!dir) return name;
  if (/[\\/]$/.test(dir)) return dir + name;
  return dir + (dir.includes('\\') ? '\\' : '/') + name;
}

/**
 * Splits at the last "/" or "\". A root keeps its separator ("/", "C:\"), so
 * the folder part still names that root when it is listed or joined again.
 * @returns {{dir: string, name: string}}
 */
export function splitPath(path) {
  const s = String(path);
  const at = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
  if (at < 0) return { dir: '', name: s };
  const head = s.slice(0, at + 1);
  const dir = at === 0 || DRIVE_ROOT_RE.test(head) ? head : s.slice(0, at);
  return { dir, name: s.slice(at + 1) };
}
