// The side panel's sections: built once from the Japanese headings, then ordered,
// hidden and capped as the stored layout says.

import { announce } from '../core/changes.js';
import { getSetting, setSavedForm } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { setSideLayout } from './panels.js';
import { initSecDrag, initSecResize } from './section-grips.js';
import { defaultSideLayout, normSideLayout, sideSecIdFromH2 } from './side-layout.js';

setSavedForm('sideLayout', normSideLayout);

/** @returns {HTMLElement|null} */
export const sideScrollEl = () => document.querySelector('.side-scroll');

/** The sections of the scroll area in their present order. @param {HTMLElement} scroll @returns {HTMLElement[]} */
export const sectionsOf = (scroll) => /** @type {HTMLElement[]} */ ([...scroll.children])
  .filter((el) => el.classList.contains('side-sec'));

const RANDOM_ID_CHARS = 5;

/** "sec" and five random base-36 characters, for a heading that names no section. */
function randomSecId() {
  let id = 'sec';
  for (let i = 0; i < RANDOM_ID_CHARS; i += 1) id += Math.floor(Math.random() * 36).toString(36);
  return id;
}

/** Each heading with every node up to the next heading becomes one section; nodes before the first stay. */
function wrapHeadings(scroll) {
  /** @type {HTMLElement|null} */
  let section = null;
  for (const node of [...scroll.childNodes]) {
    if (node.nodeName === 'H2') {
      section = document.createElement('section');
      section.className = 'side-sec';
      section.dataset.sec = sideSecIdFromH2(node.textContent) ?? randomSecId();
      scroll.insertBefore(section, node);
    }
    if (section) section.append(node);
  }
}

/** The drag grip first in the heading and the height grip last in the section, once each. */
function addGrips(section) {
  const heading = section.querySelector(':scope > h2');
  if (heading && !heading.querySelector(':scope > .sec-drag')) {
    const grip = document.createElement('span');
    grip.className = 'sec-drag';
    grip.textContent = '⠿';
    grip.title = 'ドラッグで並び替え';
    grip.setAttribute('aria-hidden', 'true');
    heading.prepend(grip);
    initSecDrag(section, grip);
  }
  if (!section.querySelector(':scope > .sec-resize')) {
    const grip = document.createElement('div');
    grip.className = 'sec-resize';
    grip.title = 'ドラッグで高さを調整（ダブルクリックで自動に戻す）';
    section.append(grip);
    initSecResize(section, grip);
  }
}

/** Builds the sections once, before the translator runs, and applies the layout. */
export function initSidebarSections() {
  const scroll = sideScrollEl();
  if (!scroll || scroll.dataset.secInit) return;
  scroll.dataset.secInit = '1';
  wrapHeadings(scroll);
  const loupe = $('loupeSection');
  if (loupe) {
    loupe.classList.add('side-sec');
    loupe.dataset.sec = 'loupe';
    scroll.prepend(loupe);
  }
  for (const section of sectionsOf(scroll)) addGrips(section);
  if (!getSetting('sideLayout')) setSideLayout(defaultSideLayout());
  applySideLayout();
}

/** Puts the sections in the stored order (unknown ones stay in front), hides and caps them. */
export function applySideLayout() {
  const layout = normSideLayout(getSetting('sideLayout'));
  setSideLayout(layout);
  const scroll = sideScrollEl();
  if (!scroll) return;
  const present = sectionsOf(scroll);
  const byId = new Map(present.map((section) => [section.dataset.sec, section]));
  const known = layout.order.map((id) => byId.get(id)).filter(Boolean);
  const wanted = [...present.filter((section) => !known.includes(section)), ...known];
  // moved only when out of place, so a press on a grip keeps its target for the double click
  if (wanted.some((section, i) => present[i] !== section)) for (const section of known) scroll.append(section);
  for (const section of known) {
    const id = section.dataset.sec;
    section.style.display = layout.hidden[id] ? 'none' : '';
    const cap = layout.heights[id];
    section.style.maxHeight = cap ? `${cap}px` : '';
    section.classList.toggle('sec-capped', Boolean(cap));
  }
  try {
    // the loupe's section may have moved or been hidden
    announce('stage');
  } catch (_) { /* the loupe refreshes on its next change */ }
}
