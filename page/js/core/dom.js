// Element lookup and the element references every part of the page uses.

/** @param {string} id @returns {HTMLElement|null} */
export const $ = (id) => document.getElementById(id);

// Looked up once; elements a build does not have yet stay null.
export const stage = $('stage');
export const mainImg = /** @type {HTMLImageElement|null} */ ($('mainImg'));
export const overlay = $('exifOverlay');
export const filmstrip = $('filmstrip');
export const afLayer = $('afLayer');
export const afNote = $('afNote');

/** Runs fn on clicks of the element with id, when the page has it. */
export function click(id, fn) {
  const el = $(id);
  if (el) el.addEventListener('click', fn);
}

/** Sets the text of the element with id, when the page has it. */
export function setText(id, text) {
  const el = $(id);
  // The same text is left alone: a rewrite repaints the element and whatever lies under it.
  if (el && el.textContent !== String(text)) el.textContent = String(text);
}

/** A new element of the tag and class holding the text (as text, never as markup). */
export function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  el.textContent = text;
  return el;
}

export function hideElement(id) {
  const el = $(id);
  if (el) el.hidden = true;
}
