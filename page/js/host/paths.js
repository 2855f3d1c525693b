// Host paths. The desktop host is POSIX: "/" is the only separator, and "\"
// is an ordinary character of a file or folder name.

/** Joins with "/", never doubling a trailing one; an empty folder path gives the name. */
export function joinPath(dir, name) {
  if (!dir) return name;
  return dir.endsWith('/') ? dir + name : `${dir}/${name}`;
}

/**
 * Splits at the last "/". The root keeps its separator, so the folder part
 * still names the root when it is listed or joined again.
 * @returns {{dir: string, name: string}}
 */
export function splitPath(path) {
  const s = String(path);
  const at = s.lastIndexOf('/');
  if (at < 0) return { dir: '', name: s };
  return { dir: at === 0 ? '/' : s.slice(0, at), name: s.slice(at + 1) };
}
