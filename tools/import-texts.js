#!/usr/bin/env node
'use strict';
// Imports the page's text tables from the design document once: the dictionary's keys in
// their groups, the telling rows, and the change log's releases with their Japanese and
// English items. Run by hand when the document changes; the build and the tests read the
// tables this writes, never the document.
// Usage: node tools/import-texts.js <design document.md> [translations folder]
const fs = require('node:fs');
const path = require('node:path');

const TRANSLATIONS = path.join(__dirname, '..', 'page', 'translations');
const LANGS = ['ja', 'en', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
const TRANSLATED = LANGS.slice(1);

const DICTIONARY_HEADING = /^# .*: Dictionary contents$/;
const TELLING_MARKER = 'Telling rows (';
const GROUPS_MARKER = 'The keys, in dictionary order, grouped by';
const GROUP_LINE = /^(.+) \((\d+)\): "/;
const CREDITS_MARKER = 'credits line';
const KEY_SEPARATOR = ', ';

const CHANGELOG_HEADING = /^# .*: Settings dialog, text size and change log$/;
const RELEASES_HEADER = '| `v` | `date` | languages |';
const ITEMS_HEADER = '| release | ja | en |';

/**
 * The lines of the document's section under the heading that matches.
 * @param {string} text @param {RegExp} heading @param {string} what
 */
function sectionLines(text, heading, what) {
  const lines = text.split('\n');
  const start = lines.findIndex((line) => heading.test(line));
  if (start < 0) throw new Error(`no ${what} section in the source document`);
  const end = lines.findIndex((line, i) => i > start && line.startsWith('# '));
  return lines.slice(start + 1, end < 0 ? undefined : end);
}

/** A quoted dictionary cell's text; "(empty)" is the empty text. @param {string} cell */
function dictionaryCell(cell) {
  const trimmed = cell.replace(/^ | $/g, '');
  if (trimmed === '(empty)') return '';
  const quoted = /^"([^"]*)"$/.exec(trimmed);
  if (!quoted) throw new Error(`unquoted table cell: ${cell}`);
  return quoted[1];
}

/**
 * The telling table: key → the cells the document fixes for it, by language. A table line
 * fixes a whole row; its note `also "K": "en", "zh-Hans", …` another whole row, and
 * `"K" Word` only the English cell of K.
 * @param {string[]} lines @returns {Record<string, Record<string, string>>}
 */
function parseTelling(lines) {
  const start = lines.findIndex((line) => line.startsWith(TELLING_MARKER));
  if (start < 0) throw new Error('no telling table in the source document');
  /** @type {Map<string, Record<string, string>>} */
  const rows = new Map();
  const englishOnly = new Map();
  /** @param {string[]} texts all eight cells, the key first */
  const cellsOf = (texts) => Object.fromEntries(TRANSLATED.map((lang, i) => [lang, texts[i + 1]]));
  // Header and rule lines first, then table lines up to the first line that is not one.
  for (let i = start + 4; i < lines.length && lines[i].startsWith('| '); i++) {
    const cells = lines[i].slice(1, -1).split('|');
    if (cells.length !== LANGS.length + 1) throw new Error(`telling row without ${LANGS.length + 1} cells: ${lines[i]}`);
    const row = cells.slice(0, LANGS.length).map(dictionaryCell);
    rows.set(row[0], cellsOf(row));
    const note = cells[LANGS.length];
    const whole = /also "([^"]+)": ((?:"[^"]*"(?:, )?)+)/.exec(note);
    if (whole) {
      const texts = whole[2].split('"').filter((_, j) => j % 2 === 1);
      if (texts.length !== TRANSLATED.length) throw new Error(`note row without ${TRANSLATED.length} texts: ${note}`);
      rows.set(whole[1], cellsOf([whole[1], ...texts]));
    }
    for (const [, key, word] of note.matchAll(/"([^"]+)" ([A-Z][a-z]+)\b/g)) englishOnly.set(key, word);
  }
  if (!rows.size) throw new Error('empty telling table');
  for (const [key, word] of englishOnly) if (!rows.has(key)) rows.set(key, { en: word });
  return Object.fromEntries(rows);
}

/**
 * The group lines: each group's name and keys in order; the credits row's place is
 * marked by `null` among the keys.
 * @param {string[]} lines @returns {{group: string, keys: (string|null)[]}[]}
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
    groups.push({ group: head[1], keys });
  }
  if (!groups.length) throw new Error('no group lines in the source document');
  if (groups.flatMap((g) => g.keys).filter((k) => k === null).length !== 1) {
    throw new Error('the key groups do not mark exactly one credits row');
  }
  return groups;
}

/** What the dictionary takes from the document. @param {string} text */
function parseDictionary(text) {
  const lines = sectionLines(text, DICTIONARY_HEADING, 'dictionary');
  return { groups: parseGroups(lines), telling: parseTelling(lines) };
}

/** The cells of a change-log table line. @param {string} line */
const tableCells = (line) => line.slice(1, -1).split('|').map((cell) => cell.trim());

/** A quoted change-log cell's text; "empty" is the empty text. @param {string} cell */
function changelogCell(cell) {
  if (cell === 'empty') return '';
  const match = /^"([^"]*)"$/.exec(cell);
  if (!match) throw new Error(`unquoted table cell: ${cell}`);
  return match[1];
}

/** The body lines of the table under header. @param {string[]} lines @param {string} header */
function tableRows(lines, header) {
  const start = lines.indexOf(header);
  if (start < 0) throw new Error(`no table "${header}" in the source document`);
  const rows = [];
  for (let i = start + 2; i < lines.length && lines[i].startsWith('| '); i++) rows.push(tableCells(lines[i]));
  return rows;
}

/**
 * The releases, newest first, each with its Japanese and English items.
 * @param {string} text @returns {{v: string, date: string, items: {ja: string[], en: string[]}}[]}
 */
function parseReleases(text) {
  const section = sectionLines(text, CHANGELOG_HEADING, 'change-log');
  const releases = tableRows(section, RELEASES_HEADER)
    .map(([v, date]) => ({ v: changelogCell(v), date: changelogCell(date), items: { ja: [], en: [] } }));
  for (const [v, ja, en] of tableRows(section, ITEMS_HEADER)) {
    const release = releases.find((r) => r.v === v);
    if (!release) throw new Error(`items of an unknown release ${v}`);
    release.items.ja.push(changelogCell(ja));
    release.items.en.push(changelogCell(en));
  }
  const bare = releases.find((r) => !r.items.ja.length);
  if (bare) throw new Error(`release ${bare.v} has no items`);
  return releases;
}

/** @param {unknown} value */
const jsonText = (value) => `${JSON.stringify(value, null, 1)}\n`;

/**
 * The table files the document gives, by path below the translations folder.
 * @param {string} text the source document @returns {Record<string, string>}
 */
function importTexts(text) {
  const { groups, telling } = parseDictionary(text);
  return {
    'keys.json': jsonText(groups),
    'telling-rows.json': jsonText(telling),
    [path.join('changelog', 'releases.json')]: jsonText(parseReleases(text)),
  };
}

if (require.main === module) {
  const [source, dir = TRANSLATIONS] = process.argv.slice(2);
  if (!source) {
    console.error('usage: node tools/import-texts.js <design document.md> [translations folder]');
    process.exit(2);
  }
  try {
    for (const [name, content] of Object.entries(importTexts(fs.readFileSync(source, 'utf8')))) {
      fs.writeFileSync(path.join(dir, name), content);
      console.log(`${path.relative(process.cwd(), path.join(dir, name))} written`);
    }
  } catch (e) {
    console.error(`import-texts: ${e.message}`);
    process.exit(1);
  }
}

module.exports = { LANGS, parseDictionary, parseReleases, importTexts };
