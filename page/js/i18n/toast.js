// The one toast message.

import { $ } from '../core/dom.js';
import { setTrText, trTextNode } from './page-text.js';

const TOAST_MS = 2600;
/** @type {ReturnType<typeof setTimeout>|undefined} */ let hideTimer;

/** A piece of a toast message that is a name: shown as it stands, never translated. */
export const named = (/** @type {string} */ name) => ({ name: String(name) });

/** @typedef {string | {name: string}} ToastPiece */

/** @param {ToastPiece} piece */
function pieceNode(piece) {
  if (typeof piece === 'string') return trTextNode(piece);
  const span = document.createElement('span');
  span.setAttribute('data-no-i18n', '');
  span.textContent = piece.name;
  return span;
}

/**
 * Writes the pieces into el: the fixed ones translated, the names as they stand.
 * @param {HTMLElement} el @param {ToastPiece[]} pieces
 */
export function showPieces(el, pieces) {
  el.replaceChildren(...pieces.map(pieceNode));
}

/**
 * Shows msg in the one toast (plain text); the newest message wins and stays TOAST_MS.
 * @param {string | ToastPiece[]} msg Japanese text, translated here; names passed through named()
 * @param {boolean} [err] red variant for failures
 */
export function toast(msg, err) {
  const el = $('toast');
  if (!el) return;
  if (Array.isArray(msg)) showPieces(el, msg);
  else setTrText(el, msg);
  el.className = err ? 'toast show err' : 'toast show';
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => { el.className = 'toast'; }, TOAST_MS);
}
