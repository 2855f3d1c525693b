// Element lookup, shared element references and the small helpers every part of the page uses.

import { tr } from './i18n.js';

/** @param {string} id @returns {HTMLElement|null} */
export const $ = (id) => document.getElementById(id);

// Looked up once; elements a build does not have yet stay null.
export const stage = $('stage');
export const mainImg = $('mainImg');
export const overlay = $('exifOverlay');
export const filmstrip = $('filmstrip');
export const afLayer = $('afLayer');
export const afNote = $('afNote');

const TOAST_MS = 2600;

/** Runs fn on clicks of the element with id, when the page has it. */
export function click(id, fn) {
  const el = $(id);
  if (el) el.addEventListener('click', fn);
}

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

/** Human-readable file size; the unit is chosen before rounding. @param {number} bytes */
export function fmtSize(bytes) {
  if (bytes === undefined || bytes === null || bytes === '' || Number.isNaN(Number(bytes))) return '—';
  const n = Number(bytes);
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1073741824) return `${(n / 1048576).toFixed(2)} MB`;
  return `${(n / 1073741824).toFixed(2)} GB`;
}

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
  clearTimeout(el._hideTimer);
  el._hideTimer = setTimeout(() => { el.className = 'toast'; }, TOAST_MS);
}
