'use strict';
// The change log's import and generator on a small source document: the releases and their
// Japanese and English items from the document, the newest release's other languages from
// their lists, and the faults each refuses.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { tempRoot, writeTables, exportsOf } = require('./generated-sources');
const { generate } = require('../../tools/gen-changelog.js');
const { parseReleases, importTexts } = require('../../tools/import-texts.js');

const TRANSLATED = ['zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];

const DOCUMENT = `# Settings: Change log

| \`v\` | \`date\` | languages |
|---|---|---|
| "9.9" | "2020-01-01" | not this table |

# Settings: Settings dialog, text size and change log

| \`v\` | \`date\` | languages |
|---|---|---|
| "1.2" | "2026-12-16" | all eight |
| "1.1" | empty | ja, en |

| release | ja | en |
|---|---|---|
| 1.2 | "文字サイズを追加" | "Text size setting" |
| 1.2 | "言語を追加" | "More languages" |
| 1.1 | "初版" | "First release" |

# Updates: Next
`;

const RELEASES = [
  { v: '1.2', date: '2026-12-16', items: { ja: ['文字サイズを追加', '言語を追加'], en: ['Text size setting', 'More languages'] } },
  { v: '1.1', date: '', items: { ja: ['初版'], en: ['First release'] } },
];

const ROOT_TMP = tempRoot('kivrana-changelog-');

/** A change-log folder: the releases and the newest one's lists, each changed by `edit` first. */
function sources(edit = () => {}) {
  const files = {
    releases: structuredClone(RELEASES),
    ...Object.fromEntries(TRANSLATED.map((lang) => [lang, [`${lang} text size`, `${lang} languages`]])),
  };
  edit(files);
  return writeTables(ROOT_TMP, files);
}

/** The CHANGELOG a generated module exports. @param {string} text */
function evaluate(text) {
  return exportsOf(text).CHANGELOG;
}

test('the importer takes the releases of the change-log section, newest first, with their items', () => {
  assert.deepEqual(parseReleases(DOCUMENT), RELEASES);
  const files = importTexts(`${DOCUMENT}\n# Localisation: Dictionary contents\n\nTelling rows (all):\n\n` +
    '| key (ja) | en | zh-Hans | zh-Hant | ko | de | fr | es | note |\n|---|---|---|---|---|---|---|---|---|\n' +
    '| "小" | "Small" | "小" | "小" | "작게" | "Klein" | "Petit" | "Pequeño" | |\n\n' +
    'The keys, in dictionary order, grouped by part:\n\nTop (3): "小", (the credits line), "開く".\n');
  assert.deepEqual(Object.keys(files).sort(), ['changelog/releases.json', 'keys.json', 'telling-rows.json'].map(path.normalize).sort());
  assert.deepEqual(JSON.parse(files[path.join('changelog', 'releases.json')]), RELEASES);
  assert.deepEqual(JSON.parse(files['keys.json']), [{ group: 'Top', keys: ['小', null, '開く'] }]);
});

test('the generator lays the newest release\'s lists beside its Japanese and English items', () => {
  assert.deepEqual(evaluate(generate(sources())), [
    { ...RELEASES[0], items: { ...RELEASES[0].items, ...Object.fromEntries(TRANSLATED.map((lang) => [lang, [`${lang} text size`, `${lang} languages`]])) } },
    RELEASES[1],
  ]);
});

test('the importer and the generator refuse a document or a table they cannot lay out', () => {
  const documents = [
    [DOCUMENT.replace('| 1.1 | "初版"', '| 1.0 | "初版"'), /items of an unknown release 1.0/],
    [DOCUMENT.replace('| 1.1 | "初版" | "First release" |\n', ''), /release 1.1 has no items/],
    [DOCUMENT.replace('| 1.2 | "言語を追加"', '| 1.2 | 言語を追加'), /unquoted table cell/],
    [DOCUMENT.replace('text size and change log', 'text size'), /no change-log section/],
    [DOCUMENT.replace('| release | ja | en |', '| release | ja |'), /no table "\| release \| ja \| en \|"/],
  ];
  for (const [document, error] of documents) assert.throws(() => parseReleases(document), error, String(error));
  const tables = [
    [(f) => { f.de.pop(); }, /de: release 1.2 needs 2 texts/],
    [(f) => { f.ko[1] = ' '; }, /ko: release 1.2 needs 2 texts/],
    [(f) => { f.releases[1].items.en = []; }, /release 1.1 needs as many English as Japanese items/],
    [(f) => { f.releases[0].items.ja.push('追加'); }, /release 1.2 needs as many English as Japanese items/],
    [(f) => { f.releases = []; }, /holds no release/],
  ];
  for (const [edit, error] of tables) assert.throws(() => generate(sources(edit)), error, String(error));
});
