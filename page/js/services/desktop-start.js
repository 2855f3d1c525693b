// The desktop start-up continuation: the update button at once; the host's
// memory, the launch photo and the close guard after the page has drawn itself.

import { T } from '../host/bridge.js';
import { desktopWindow } from '../layout/host-window.js';
import { setAppMode } from '../layout/modes.js';
import { onHostMemory } from '../pipeline/tiers.js';
import { openDesktopFile } from '../sources/folder-load.js';
import { onCloseRequested } from './close-guard.js';
import { startUpdateButton } from './update.js';

/** Shows the update button, asks the host for its memory and the launch photo, then registers the close guard; never awaited. */
export async function initDesktop() {
  startUpdateButton();
  if (T && T.invoke) {
    try {
      onHostMemory(await T.invoke('total_memory_mb'));
    } catch (_) { /* the browser's estimate stays */ }
    try {
      const path = await T.invoke('get_launch_file');
      const launch = typeof path === 'string' && path !== '';
      setAppMode(launch ? 'view' : 'select');
      if (launch) openDesktopFile(path);
    } catch (_) { /* no launch photo: the mode stays */ }
  }
  const win = desktopWindow();
  if (win && typeof win.onCloseRequested === 'function') {
    try {
      await win.onCloseRequested(onCloseRequested);
    } catch (_) { /* closing keeps its default: no question */ }
  }
}
