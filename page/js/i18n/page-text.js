// Translation of the document in place: text nodes and three attributes, each remembering its
// untranslated Japanese text so that a switch back to Japanese restores it.

import { isJapanese, tr, uiLang } from './translate.js';

const ATTRS = ['title', 'aria-label', 'placeholder'];
const SKIP_CLASSES = ['fname', 'nm', 'tname'];
const SKIP_IDS = ['curName', 'brandName', 'changelogBody'];
/** Elements whose text content is never translated. */
const TEXT_SKIP_TAGS = ['SCRIPT', 'STYLE', 'TEXTAREA'];
/** Elements whose attributes are never translated. */
const ATTR_SKIP_TAGS = ['SCRIPT', 'STYLE'];
const ELEMENT = 1;
const TEXT = 3;
const DOCUMENT = 9;

/** @typedef {{orig: string, shown: string, lang: string}} TextRecord */

/** @type {WeakMap<Node, TextRecord>} */
const textRecords = new WeakMap();
/** @type {WeakMap<Element, Map<string, TextRecord>>} */
const attrRecords = new WeakMap();
/** @type {MutationObserver|null} */
let i18nObserver = null;

/** A place marked as never translated: a file name, the brand, the change-log body or data-no-i18n. */
function markedSkip(/** @type {Element} */ el) {
  return el.hasAttribute('data-no-i18n') || SKIP_CLASSES.some((name) => el.classList.contains(name)) ||
    SKIP_IDS.includes(el.id);
}

/** True for a node inside a skipped place; an element's own tag counts as for its attributes. */
export function i18nSkipNode(/** @type {Node} */ node) {
  let el = node.nodeType === ELEMENT ? /** @type {Element} */ (node) : node.parentElement;
  if (el && (node.nodeType === TEXT ? TEXT_SKIP_TAGS : ATTR_SKIP_TAGS).includes(el.tagName)) return true;
  for (; el; el = el.parentElement) if (markedSkip(el)) return true;
  return false;
}

/**
 * The value to show for a translatable value with its record, or null to leave it as it is
 * (a write of the same value would come back as a change); keep stores a new record. A value that shows the record's translation in another language is
 * translated again from the record's untranslated text.
 * @param {string} value @param {TextRecord|undefined} record @param {(r: TextRecord) => void} keep
 */
function nextValue(value, record, keep) {
  if (uiLang === 'ja') return record && value === record.shown && value !== record.orig ? record.orig : null;
  let orig = value;
  if (record && value === record.shown) {
    if (record.lang === uiLang) return null;
    orig = record.orig;
  } else if (!isJapanese(value)) {
    return null;
  }
  const shown = tr(orig);
  keep({ orig, shown, lang: uiLang });
  return shown === value ? null : shown;
}

/** Translates or restores one text node (outside skipped places). */
export function i18nTextNode(/** @type {Node} */ node) {
  const value = nextValue(node.nodeValue ?? '', textRecords.get(node), (record) => textRecords.set(node, record));
  if (value !== null) node.nodeValue = value;
}

/** Translates or restores one attribute of an element (outside skipped places). */
export function i18nAttr(/** @type {Element} */ el, /** @type {string} */ name) {
  const current = el.getAttribute(name);
  if (current === null) return;
  const records = attrRecords.get(el);
  const value = nextValue(current, records?.get(name), (record) => {
    if (records) records.set(name, record); else attrRecords.set(el, new Map([[name, record]]));
  });
  if (value !== null) el.setAttribute(name, value);
}

function walkElement(/** @type {Element} */ el) {
  if (markedSkip(el)) return;
  if (!ATTR_SKIP_TAGS.includes(el.tagName)) for (const name of ATTRS) if (el.hasAttribute(name)) i18nAttr(el, name);
  if (TEXT_SKIP_TAGS.includes(el.tagName)) return;
  for (const child of Array.from(el.childNodes)) {
    if (child.nodeType === TEXT) i18nTextNode(child);
    else if (child.nodeType === ELEMENT) walkElement(/** @type {Element} */ (child));
  }
}

/** Translates a text node, or everything below an element or the document, with their attributes. */
export function i18nWalk(/** @type {Node} */ root) {
  const node = root.nodeType === DOCUMENT ? /** @type {Document} */ (root).documentElement : root;
  if (!node || i18nSkipNode(node)) return;
  if (node.nodeType === TEXT) i18nTextNode(node);
  else if (node.nodeType === ELEMENT) walkElement(/** @type {Element} */ (node));
}

/**
 * Writes a text built in code and records it, so the translator never passes it a second time.
 * @param {Element} el @param {string} orig the Japanese text @param {string} [shown] its translation
 */
export function setTrText(el, orig, shown = tr(orig)) {
  el.textContent = shown;
  if (el.firstChild) textRecords.set(el.firstChild, { orig, shown, lang: uiLang });
}

/**
 * Sets an attribute to a text built in code and records it, as setTrText does.
 * @param {Element} el @param {string} name @param {string} orig @param {string} [shown]
 */
export function setTrAttr(el, name, orig, shown = tr(orig)) {
  el.setAttribute(name, shown);
  const records = attrRecords.get(el) || new Map();
  records.set(name, { orig, shown, lang: uiLang });
  attrRecords.set(el, records);
}

/** A text node for a text built in code, recorded as setTrText does. */
export function trTextNode(/** @type {string} */ orig) {
  const shown = tr(orig);
  const node = document.createTextNode(shown);
  textRecords.set(node, { orig, shown, lang: uiLang });
  return node;
}

function onMutations(/** @type {MutationRecord[]} */ changes) {
  for (const change of changes) {
    if (change.type === 'characterData') {
      if (!i18nSkipNode(change.target)) i18nTextNode(change.target);
    } else if (change.type === 'attributes') {
      const el = /** @type {Element} */ (change.target);
      if (change.attributeName && !i18nSkipNode(el)) i18nAttr(el, change.attributeName);
    } else {
      for (const node of Array.from(change.addedNodes)) if (node.isConnected) i18nWalk(node);
    }
  }
}

/** Starts the document observer once; without a mutation observer only the walks translate. */
export function startI18nObserver() {
  if (i18nObserver || typeof MutationObserver !== 'function') return;
  i18nObserver = new MutationObserver(onMutations);
  i18nObserver.observe(document, {
    subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ATTRS,
  });
}
