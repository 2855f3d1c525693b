// The close guard: asks before the window closes while deletion candidates
// remain, and lets a pending list save finish first.

import { click } from '../core/dom.js';
import { desktopMode, T } from '../host/bridge.js';
import { tr } from '../i18n/translate.js';
import { desktopWindow } from '../layout/host-window.js';
import { flushFavListSave } from '../marks/list-file.js';
import { delCand } from '../marks/sets.js';
import { askYesNo } from './dialogs.js';

const FLUSH_LIMIT_MS = 5000; // a hung write never keeps the window open longer

/** Set while requestAppClose runs; a second close meanwhile does nothing. */
export let closeInProgress = false;

/** Waits for the pending list save, at most FLUSH_LIMIT_MS; its failure does not matter here. */
export async function flushBeforeClose() {
  let timer = null;
  const limit = new Promise((resolve) => { timer = setTimeout(resolve, FLUSH_LIMIT_MS); });
  try {
    await Promise.race([Promise.resolve().then(flushFavListSave).catch(() => {}), limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** True unless the user chose to keep the window; a question that cannot be shown means closing. */
function confirmCloseWithCandidates(n) {
  const text = `${tr('削除候補が ')}${n} ${tr('件残っています（まだ削除は実行されていません）。このまま閉じますか？')}`;
  return askYesNo(text, tr('削除候補が残っています'), 'warning', true);
}

/**
 * Before the program ends: waits for the pending list save, then, while
 * deletion candidates remain, asks whether to go on; false when the user says no.
 */
export async function readyToClose() {
  await flushBeforeClose();
  const n = delCand.size;
  return n === 0 || confirmCloseWithCandidates(n);
}

/** Destroys the window, else asks it to close; when both fail a later close tries again. */
async function destroyOrClose(win) {
  try {
    await win.destroy();
  } catch (_) {
    try {
      await win.close();
    } catch (_) { /* the window stays */ }
  }
}

/** Closes the window, asking first while deletion candidates remain. */
export async function requestAppClose() {
  if (!desktopMode || !T || !T.win || closeInProgress) return;
  closeInProgress = true;
  try {
    const win = desktopWindow();
    if (!win) return;
    if (!(await readyToClose())) return;
    await destroyOrClose(win);
  } catch (_) {
    try {
      const win = desktopWindow();
      if (win) await win.destroy();
    } catch (_) { /* nothing more to try */ }
  } finally {
    closeInProgress = false;
  }
}

/**
 * The window's close request: without candidates the window goes once the
 * list save is written; with them the guard decides.
 * @param {{preventDefault: () => void}} event
 */
export async function onCloseRequested(event) {
  if (!delCand.size) {
    await flushBeforeClose();
    return;
  }
  event.preventDefault();
  await requestAppClose();
}

/** The view mode's window close button asks the guard. */
export function wireCloseButton() {
  click('btnWinClose', () => { requestAppClose(); });
}
