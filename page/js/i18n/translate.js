// Translation of one Japanese text into the language in effect, through the dictionary.

import { I18N_DICT, I18N_PROJECT_ROWS, LANGS } from './dictionary-data.js';

export { LANGS };

/** Never translated, also where a key would match inside them. */
export const I18N_PROTECT = [
  'kivrana-favorites.txt', 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat', 'お気に入り一覧.txt',
  'Kivrana', 'Kivrana Viewer',
];
/** Keys the substring pass leaves alone: they are translated only as a whole text. */
const EXACT_ONLY = ['あり', 'なし'];
/** One-unit keys the substring pass still applies. */
const COUNTER_WORDS = ['件', '枚', '個', '点', '秒', '約'];
/** Kana, CJK ideographs, and the wave dash, which only Japanese writes for a range. */
const JAPANESE = /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0\u301c]/;
const PLACEHOLDER = /\u0001(\d+)\u0002/g;

/** The language in effect, one of LANGS. */
export let uiLang = 'ja';
/** Only the language switch sets it. @param {string} lang */
export function setUiLang(lang) { uiLang = lang; }

/** Holds kana, a CJK ideograph or the wave dash; the prolonged-sound mark, middle dot and other punctuation alone do not count. */
export const isJapanese = (/** @type {string} */ text) => JAPANESE.test(text);

const placeholder = (/** @type {number} */ index) => `\u0001${index}\u0002`;

/** text with every frozen string, in list order, replaced by its placeholder. */
function freeze(/** @type {string} */ text, /** @type {string[]} */ frozen) {
  return frozen.reduce((out, name, i) => (out.includes(name) ? out.split(name).join(placeholder(i)) : out), text);
}

const substringApplies = (/** @type {string} */ key) =>
  key !== '' && (key.length >= 2 || COUNTER_WORDS.includes(key)) && !EXACT_ONLY.includes(key);

/**
 * A dictionary made ready for tr: whole keys for the exact match, and the substring rows with
 * protected strings frozen in their keys, longest key first (UTF-16 units), ties in table order.
 * @param {string[][]} rows
 */
export function prepareDictionary(rows) {
  /** @type {Map<string, string[]>} */
  const exact = new Map();
  for (const row of rows) if (!exact.has(row[0])) exact.set(row[0], row);
  const sorted = rows.map((row, order) => ({ row, key: freeze(row[0], I18N_PROTECT), order }))
    .filter(({ key }) => substringApplies(key))
    .sort((a, b) => b.key.length - a.key.length || a.order - b.order);
  return { exact, sorted };
}

/** @typedef {ReturnType<typeof prepareDictionary>} PreparedDictionary */

/** The row's text in column i, else its English text, else null when the key stands for itself. */
const cellOf = (/** @type {string[]} */ row, /** @type {number} */ i) => row[i] || row[1] || null;

/**
 * text translated into column i (above 0) of the dictionary. Protected strings, also those inside an
 * inserted translation, and a key inserted as its own fallback are frozen, so later rows never match
 * inside them.
 * @param {PreparedDictionary} dict @param {string} text @param {number} i
 */
export function translateWith(dict, text, i) {
  const trimmed = text.trim();
  const whole = dict.exact.get(trimmed);
  if (whole) {
    const start = text.indexOf(trimmed);
    return text.slice(0, start) + (cellOf(whole, i) ?? whole[0]) + text.slice(start + trimmed.length);
  }
  const frozen = [...I18N_PROTECT];
  let out = freeze(text, frozen);
  for (const { row, key } of dict.sorted) {
    if (!out.includes(key)) continue;
    const cell = cellOf(row, i);
    let inserted;
    if (cell === null) {
      frozen.push(row[0]);
      inserted = placeholder(frozen.length - 1);
    } else {
      inserted = freeze(cell, I18N_PROTECT);
    }
    out = out.split(key).join(inserted);
  }
  return out.replace(PLACEHOLDER, (_, n) => frozen[Number(n)]);
}

/** @type {PreparedDictionary|null} */
let prepared = null;

/**
 * s translated into uiLang; null and undefined come back unchanged, other values as text.
 * @param {any} s @returns {any}
 */
export function tr(s) {
  if (s === null || s === undefined) return s;
  const text = String(s);
  const i = LANGS.indexOf(uiLang);
  if (i <= 0 || !isJapanese(text)) return text;
  prepared ||= prepareDictionary([...I18N_DICT, ...I18N_PROJECT_ROWS]);
  return translateWith(prepared, text, i);
}
