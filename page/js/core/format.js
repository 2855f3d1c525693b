// Text helpers for file names, sizes and markup.

/** Extension after the last dot, lower-cased; '' when there is none. @param {string} name */
export function extOf(name) {
  const s = String(name);
  const dot = s.lastIndexOf('.');
  return dot < 0 ? '' : s.slice(dot + 1).toLowerCase();
}

/** Name without its last dot and what follows; case unchanged. @param {string} name */
export function baseOf(name) {
  const s = String(name);
  const dot = s.lastIndexOf('.');
  return dot < 0 ? s : s.slice(0, dot);
}

/** Human-readable file size; the unit is chosen before rounding. @param {number|string|null|undefined} bytes */
export function fmtSize(bytes) {
  if (bytes === undefined || bytes === null || bytes === '' || Number.isNaN(Number(bytes))) return '—';
  const n = Number(bytes);
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1073741824) return `${(n / 1048576).toFixed(2)} MB`;
  return `${(n / 1073741824).toFixed(2)} GB`;
}

const HTML_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text escaped for markup; null and undefined give "". */
export function escapeHtml(text) {
  return text == null ? '' : String(text).replace(/[&<>"']/g, (c) => HTML_ENTITIES[c]);
}
