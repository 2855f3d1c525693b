// The page's own host window, and calls on it whose failures are ignored.

import { T } from '../host/bridge.js';

/** The current host window, or null: browser build, no window service, no accessor, or a throwing one. */
export function desktopWindow() {
  if (!T || !T.win || typeof T.win.getCurrentWindow !== 'function') return null;
  try {
    return T.win.getCurrentWindow() || null;
  } catch (_) {
    return null;
  }
}

/** Calls op on the current window when it offers it; a throw or a rejection is ignored. */
export function windowCall(op, ...args) {
  const win = desktopWindow();
  if (!win || typeof win[op] !== 'function') return;
  try {
    const result = win[op](...args);
    if (result && typeof result.catch === 'function') result.catch(() => {});
  } catch (_) { /* the window keeps its state */ }
}
