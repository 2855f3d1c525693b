// The host's user interface for the page: questions and notices through its
// dialog service (with a safe answer where none can be shown), and addresses
// opened outside the program.

import { toast } from '../i18n/toast.js';
import { T } from '../host/bridge.js';
import { tr } from '../i18n/translate.js';

const dialogOp = (op) => (T && T.dialog && typeof T.dialog[op] === 'function' ? T.dialog : null);

/**
 * Asks a yes/no question as it stands (already translated); true for "Yes",
 * fallback when there is no question to ask or showing it fails.
 * @param {'info'|'warning'} kind
 * @returns {Promise<boolean>}
 */
export async function askYesNo(text, title, kind, fallback) {
  const dialog = dialogOp('ask');
  if (!dialog) return fallback;
  try {
    return (await dialog.ask(text, { title, kind })) === true;
  } catch (_) {
    return fallback;
  }
}

/** @returns {Promise<boolean>} true for "Yes"; fallback when no dialog can be shown */
export function dlgConfirm(msg, title, fallback) {
  return askYesNo(tr(msg), tr(title || '確認'), 'info', fallback);
}

/** A notice in a message box, else as a toast. */
export async function dlgMessage(msg, title) {
  const text = tr(msg);
  const dialog = dialogOp('message');
  if (dialog) {
    try {
      await dialog.message(text, { title: tr(title || 'お知らせ'), kind: 'info' });
      return;
    } catch (_) { /* shown as a toast instead */ }
  }
  toast(text);
}

/** The host's call that opens an address, or null. */
function hostOpener() {
  const opener = T && T.opener;
  if (opener && typeof opener.openUrl === 'function') return (url) => opener.openUrl(url);
  if (opener && typeof opener.open === 'function') return (url) => opener.open(url);
  const shell = T && T.shell;
  if (shell && typeof shell.open === 'function') return (url) => shell.open(url);
  return null;
}

/**
 * Opens url with the host's opener, else in a new browser window (also when the
 * host refuses it); true when some way was used.
 * @returns {Promise<boolean>}
 */
export async function openExternalUrl(url) {
  const open = hostOpener();
  if (open) {
    try {
      await open(url);
      return true;
    } catch (_) { /* a refused address falls back to a browser window */ }
  }
  try {
    return window.open(url, '_blank') !== null;
  } catch (_) {
    return false;
  }
}
