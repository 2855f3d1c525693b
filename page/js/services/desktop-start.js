// The desktop start-up continuation: the update button at once; the host's
// memory, the launch photo and the close guard after the page's own start-up
// (the host gives both answers with the document, so that is before its first paint).

import { T } from '../host/bridge.js';
import { desktopWindow } from '../layout/host-window.js';
import { setAppMode } from '../layout/modes.js';
import { onHostMemory } from '../pipeline/tiers.js';
import { openDesktopFile } from '../sources/folder-load.js';
import { onCloseRequested } from './close-guard.js';
import { startUpdateButton } from './update.js';

/** A host command's answer; a call that throws is a refusal. */
async function ask(command) {
  return T.invoke(command);
}

/** Shows the update button, asks the host for its memory and the launch photo, then registers the close guard; never awaited. */
export async function initDesktop() {
  startUpdateButton();
  if (T && T.invoke) {
    // Both questions go at once, so the launch photo's answer is there when the memory's is;
    // the answers are still taken in this order.
    const memory = ask('total_memory_mb');
    const launchFile = ask('get_launch_file');
    launchFile.catch(() => {}); // a refusal is taken below, not reported while the memory's answer is awaited
    try {
      onHostMemory(await memory);
    } catch (_) { /* the browser's estimate stays */ }
    try {
      const path = await launchFile;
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
