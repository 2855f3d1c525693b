// The one toast message.

import { $ } from './dom.js';
import { tr } from '../i18n/translate.js';

const TOAST_MS = 2600;
/** @type {ReturnType<typeof setTimeout>|undefined} */ let hideTimer;

/**
 * Shows msg in the one toast (plain text); the newest message wins and stays TOAST_MS.
 * @param {string} msg Japanese text, translated here when the translator is loaded
 * @param {boolean} [err] red variant for failures
 */
export function toast(msg, err) {
  const el = $('toast');
  if (!el) return;
  el.textContent = tr(msg);
  el.className = err ? 'toast show err' : 'toast show';
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => { el.className = 'toast'; }, TOAST_MS);
}
