#!/usr/bin/env node
'use strict';
// Writes page/js/i18n/dictionary-data.js: the keys, their order and the telling rows
// are read from the source document; every other cell comes from page/translations/.
// Usage: node tools/gen-dictionary.js <source.md> [output.js]
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.join(__dirname, '..');
const TRANSLATIONS = path.join(ROOT, 'page', 'translations');
const TARGET = path.join(ROOT, 'page', 'js', 'i18n', 'dictionary-data.js');
const LANGS = ['ja', 'en', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
const TRANSLATED = LANGS.slice(1);

const { DICTIONARY_HEADING } = require('./texts-source.js');

const SECTION_HEADING = new RegExp(DICTIONARY_HEADING.source);
const TELLING_MARKER = 'Telling rows (';
const GROUPS_MARKER = 'The keys, in dictionary order, grouped by';
const GROUP_LINE = /^(.+) \((\d+)\): "/;
const CREDITS_MARKER = 'credits line';
const KEY_SEPARATOR = ', ';

/**
 * The lines of the dictionary section of the source document.
 * @param {string} text @returns {string[]}
 */
function sectionLines(text) {
  const lines = text.split('\n');
  const start = lines.findIndex((line) => SECTION_HEADING.test(line));
  if (start < 0) throw new Error('no dictionary section in the source document');
  const end = lines.findIndex((line, i) => i > start && line.startsWith('# '));
  return lines.slice(start + 1, end < 0 ? undefined : end);
}

/** A quoted table cell's text; "(empty)" is the empty text. @param {string} cell */
function cellText(cell) {
  const trimmed = cell.replace(/^ | $/g, '');
  if (trimmed === '(empty)') return '';
  const quoted = /^"([^"]*)"$/.exec(trimmed);
  if (!quoted) throw new Error(`unquoted table cell: ${cell}`);
  return quoted[1];
}

/**
 * The telling table: full rows by key, and the cells its notes give for further keys
 * (a note `also "K": "en", "zh-Hans", …` gives a whole row, `"K" Word` an English cell).
 * @param {string[]} lines
 * @returns {{rows: Map<string, string[]>, englishOnly: Map<string, string>}}
 */
function parseTelling(lines) {
  const start = lines.findIndex((line) => line.startsWith(TELLING_MARKER));
  if (start < 0) throw new Error('no telling table in the source document');
  const rows = new Map();
  const englishOnly = new Map();
  // Header and rule lines first, then table lines up to the first line that is not one.
  for (let i = start + 4; i < lines.length && lines[i].startsWith('| '); i++) {
    const cells = lines[i].slice(1, -1).split('|');
    if (cells.length !== LANGS.length + 1) throw new Error(`telling row without ${LANGS.length + 1} cells: ${lines[i]}`);
    const row = cells.slice(0, LANGS.length).map(cellText);
    rows.set(row[0], row);
    const note = cells[LANGS.length];
    const whole = /also "([^"]+)": ((?:"[^"]*"(?:, )?)+)/.exec(note);
    if (whole) {
      const texts = whole[2].split('"').filter((_, j) => j % 2 === 1);
      if (texts.length !== TRANSLATED.length) throw new Error(`note row without ${TRANSLATED.length} texts: ${note}`);
      rows.set(whole[1], [whole[1], ...texts]);
    }
    for (const [, key, word] of note.matchAll(/"([^"]+)" ([A-Z][a-z]+)\b/g)) englishOnly.set(key, word);
  }
  if (!rows.size) throw new Error('empty telling table');
  return { rows, englishOnly };
}

/**
 * The group lines: each group's name and keys in order; the credits row's place is
 * marked by `null` among the keys.
 * @param {string[]} lines
 * @returns {{name: string, keys: (string|null)[]}[]}
 */
function parseGroups(lines) {
  const start = lines.findIndex((line) => line.startsWith(GROUPS_MARKER));
  if (start < 0) throw new Error('no key groups in the source document');
  const groups = [];
  for (const line of lines.slice(start + 1)) {
    if (line.startsWith('**')) break;
    const head = GROUP_LINE.exec(line);
    if (!head) continue;
    // Split on the double quote: odd pieces are keys, even pieces what lies between them.
    const pieces = line.split('"');
    if (pieces.length % 2 === 0) throw new Error(`unbalanced quotes in group "${head[1]}"`);
    const keys = [];
    for (let i = 1; i < pieces.length; i += 2) {
      keys.push(pieces[i]);
      const between = pieces[i + 1];
      if (i + 2 >= pieces.length) {
        if (between !== '.') throw new Error(`group "${head[1]}" does not end after its last key`);
      } else if (between.includes(CREDITS_MARKER)) {
        keys.push(null);
      } else if (between !== KEY_SEPARATOR) {
        throw new Error(`unexpected text between keys in group "${head[1]}": ${between}`);
      }
    }
    if (keys.length !== Number(head[2])) throw new Error(`group "${head[1]}" holds ${keys.length} rows, not ${head[2]}`);
    groups.push({ name: head[1], keys });
  }
  if (!groups.length) throw new Error('no group lines in the source document');
  return groups;
}

/**
 * Everything the dictionary takes from the source document.
 * @param {string} text the source document
 */
function parseSource(text) {
  const lines = sectionLines(text);
  const { rows: telling, englishOnly } = parseTelling(lines);
  const groups = parseGroups(lines);
  if (groups.flatMap((g) => g.keys).filter((k) => k === null).length !== 1) {
    throw new Error('the key groups do not mark exactly one credits row');
  }
  return { groups, telling, englishOnly };
}

/** @param {string} file @returns {any} */
const readJson = (file) => JSON.parse(fs.readFileSync(file, 'utf8'));

/**
 * The translation sources below a directory: per language, key → text; the credits row;
 * the project rows (key → language → text).
 * @param {string} dir
 */
function readTranslations(dir) {
  const byLang = new Map(TRANSLATED.map((lang) => [lang, readJson(path.join(dir, `${lang}.json`))]));
  return {
    byLang,
    credits: readJson(path.join(dir, 'credits.json')),
    project: readJson(path.join(dir, 'project-rows.json')),
  };
}

/** @param {unknown} text @param {string} where */
function mustBeText(text, where) {
  if (typeof text !== 'string' || text === '') throw new Error(`missing translation: ${where}`);
  return text;
}

/**
 * The dictionary rows and the project rows, each a list of rows of the eight texts.
 * @param {ReturnType<typeof parseSource>} source
 * @param {ReturnType<typeof readTranslations>} translations
 */
function buildTables(source, { byLang, credits, project }) {
  const used = new Map(TRANSLATED.map((lang) => [lang, new Set()]));
  /** @param {string} key */
  const translatedRow = (key) => [key, ...TRANSLATED.map((lang) => {
    if (lang === 'en' && source.englishOnly.has(key)) return source.englishOnly.get(key);
    const cells = byLang.get(lang);
    used.get(lang).add(key);
    return mustBeText(Object.hasOwn(cells, key) ? cells[key] : undefined, `${lang} for "${key}"`);
  })];
  const creditsRow = LANGS.map((lang) => mustBeText(credits[lang], `${lang} of the credits row`));
  const dict = source.groups.map((group) => ({
    name: group.name,
    rows: group.keys.map((key) => {
      if (key === null) return creditsRow;
      return source.telling.get(key) || translatedRow(key);
    }),
  }));
  const dictKeys = new Set(dict.flatMap((g) => g.rows.map((row) => row[0])));
  for (const key of source.telling.keys()) {
    if (!dictKeys.has(key)) throw new Error(`telling row "${key}" is not among the keys`);
  }
  for (const [lang, cells] of byLang) {
    const orphan = Object.keys(cells).find((key) => !used.get(lang).has(key));
    if (orphan !== undefined) throw new Error(`orphan translation: ${lang} for "${orphan}"`);
  }
  const projectRows = Object.entries(project).map(([key, cells]) => {
    if (dictKeys.has(key)) throw new Error(`project row "${key}" repeats a dictionary key`);
    const extra = Object.keys(cells).find((lang) => !TRANSLATED.includes(lang));
    if (extra !== undefined) throw new Error(`orphan translation: ${extra} for project row "${key}"`);
    return [key, ...TRANSLATED.map((lang) => mustBeText(cells[lang], `${lang} for project row "${key}"`))];
  });
  return { dict, projectRows };
}

/** @param {string[]} row */
const rowLine = (row) => `  [${row.map((text) => JSON.stringify(text)).join(', ')}],`;

/** The data module's source. @param {ReturnType<typeof buildTables>} tables */
function render({ dict, projectRows }) {
  return [
    '// The translation dictionary: one row per Japanese key, its texts in the order of LANGS.',
    '// BEGIN GENERATED by tools/gen-dictionary.js; do not edit by hand',
    `export const LANGS = ${JSON.stringify(LANGS)};`,
    '',
    '/** @type {string[][]} */',
    'export const I18N_DICT = [',
    ...dict.flatMap((group) => [`  // ${group.name} (${group.rows.length})`, ...group.rows.map(rowLine)]),
    '];',
    '',
    '/** Texts of this build that the rows above lack, in the same form. @type {string[][]} */',
    'export const I18N_PROJECT_ROWS = [',
    ...projectRows.map(rowLine),
    '];',
    '// END GENERATED',
    '',
  ].join('\n');
}

/**
 * The data module for a source document and a directory of translation sources.
 * @param {string} sourceText @param {string} [dir]
 */
function generate(sourceText, dir = TRANSLATIONS) {
  return render(buildTables(parseSource(sourceText), readTranslations(dir)));
}

if (require.main === module) {
  const [source, target = TARGET] = process.argv.slice(2);
  if (!source) {
    console.error('usage: node tools/gen-dictionary.js <source.md> [output.js]');
    process.exit(2);
  }
  try {
    fs.writeFileSync(target, generate(fs.readFileSync(source, 'utf8')));
  } catch (e) {
    console.error(`gen-dictionary: ${e.message}`);
    process.exit(1);
  }
  console.log(`dictionary written to ${path.relative(process.cwd(), target)}`);
}

module.exports = { LANGS, parseSource, generate };
