'use strict';
// The dictionary's import and generator on a small source document: what the importer takes
// from the document, what the generator adds from the translation sources, and the faults
// each refuses.
const test = require('node:test');
const assert = require('node:assert/strict');
const { tempRoot, writeTables, exportsOf } = require('./generated-sources');
const { LANGS, generate } = require('../../tools/gen-dictionary.js');
const { parseDictionary } = require('../../tools/import-texts.js');

const TRANSLATED = LANGS.slice(1);

const DOCUMENT = `# Viewer: Keys

"開く" is not a key here.

# Localisation: Dictionary contents

Telling rows (all columns; a leading or trailing blank is part of the text):

| key (ja) | en | zh-Hans | zh-Hant | ko | de | fr | es | what it shows |
|---|---|---|---|---|---|---|---|---|
| "小" | "Small" | "小" | "小" | "작게" | "Klein" | "Petit" | "Pequeño" | exact match only (also "中" Medium) |
| "あり" | "Yes" | "有" | "有" | "있음" | "Ja" | "Oui" | "Sí" | exact match only (also "なし": "None", "无", "無", "없음", "Keine", "Aucun", "Ninguno") |
| "焦点 " | (empty) | "焦距 " | "焦距 " | "초점 " | (empty) | "Focale " | "Focal " | empty cells |

The keys, in dictionary order, grouped by the part of the page that shows them (number of rows in brackets):

Top bar (3): "小", "中", "開く".

Short words (5): "あり", (the open-source credits line of the settings dialog), "なし", "焦点 ", "件を".

**Left to the implementer**

# Updates: Next
`;

const CELLS = {
  en: { '開く': 'Open', '件を': ' items' },
  'zh-Hans': { '中': '中', '開く': '打开', '件を': ' 项' },
  'zh-Hant': { '中': '中', '開く': '開啟', '件を': ' 項' },
  ko: { '中': '보통', '開く': '열기', '件を': '건' },
  de: { '中': 'Mittel', '開く': 'Öffnen', '件を': ' Einträge' },
  fr: { '中': 'Moyen', '開く': 'Ouvrir', '件を': ' éléments' },
  es: { '中': 'Mediano', '開く': 'Abrir', '件を': ' elementos' },
};
const CREDITS = Object.fromEntries(LANGS.map((lang) => [lang, `${lang}: GTK 3 (LGPL-2.1-or-later)`]));
const PROJECT = { '保存できません': Object.fromEntries(TRANSLATED.map((lang) => [lang, `${lang} cannot save`])) };

const ROOT_TMP = tempRoot('kivrana-dict-');

/** A directory of translation sources, the tables imported from document, each changed by `edit` first. */
function sources(edit = () => {}, document = DOCUMENT) {
  const { groups, telling } = parseDictionary(document);
  const files = {
    keys: groups,
    'telling-rows': telling,
    ...Object.fromEntries(TRANSLATED.map((lang) => [lang, structuredClone(CELLS[lang])])),
    credits: structuredClone(CREDITS),
    'project-rows': structuredClone(PROJECT),
  };
  edit(files);
  return writeTables(ROOT_TMP, files);
}

/** The exported constants of a generated module. @param {string} text */
function evaluate(text) {
  return exportsOf(text);
}

test('the importer takes the key groups, the credits row\'s place and the telling cells from the document', () => {
  assert.deepEqual(JSON.parse(JSON.stringify(parseDictionary(DOCUMENT))), {
    groups: [
      { group: 'Top bar', keys: ['小', '中', '開く'] },
      { group: 'Short words', keys: ['あり', null, 'なし', '焦点 ', '件を'] },
    ],
    telling: {
      '小': { en: 'Small', 'zh-Hans': '小', 'zh-Hant': '小', ko: '작게', de: 'Klein', fr: 'Petit', es: 'Pequeño' },
      'あり': { en: 'Yes', 'zh-Hans': '有', 'zh-Hant': '有', ko: '있음', de: 'Ja', fr: 'Oui', es: 'Sí' },
      'なし': { en: 'None', 'zh-Hans': '无', 'zh-Hant': '無', ko: '없음', de: 'Keine', fr: 'Aucun', es: 'Ninguno' },
      '焦点 ': { en: '', 'zh-Hans': '焦距 ', 'zh-Hant': '焦距 ', ko: '초점 ', de: '', fr: 'Focale ', es: 'Focal ' },
      '中': { en: 'Medium' },
    },
  });
});

test('the generator lays the imported rows and fills the rest from the translation sources', () => {
  const data = evaluate(generate(sources()));
  assert.deepEqual(data.LANGS, LANGS);
  assert.deepEqual(data.I18N_DICT, [
    ['小', 'Small', '小', '小', '작게', 'Klein', 'Petit', 'Pequeño'],
    ['中', 'Medium', '中', '中', '보통', 'Mittel', 'Moyen', 'Mediano'],
    ['開く', 'Open', '打开', '開啟', '열기', 'Öffnen', 'Ouvrir', 'Abrir'],
    ['あり', 'Yes', '有', '有', '있음', 'Ja', 'Oui', 'Sí'],
    LANGS.map((lang) => CREDITS[lang]),
    ['なし', 'None', '无', '無', '없음', 'Keine', 'Aucun', 'Ninguno'],
    ['焦点 ', '', '焦距 ', '焦距 ', '초점 ', '', 'Focale ', 'Focal '],
    ['件を', ' items', ' 项', ' 項', '건', ' Einträge', ' éléments', ' elementos'],
  ]);
  assert.deepEqual(data.I18N_PROJECT_ROWS, [['保存できません', ...TRANSLATED.map((lang) => `${lang} cannot save`)]]);
});

test('the importer and the generator refuse a missing cell, an orphan translation and a document they cannot read', () => {
  const cases = [
    // missing cells
    [DOCUMENT, (f) => { delete f.de['開く']; }, /missing translation: de for "開く"/],
    [DOCUMENT, (f) => { f.ko['件を'] = ''; }, /missing translation: ko for "件を"/],
    [DOCUMENT, (f) => { delete f.credits.fr; }, /missing translation: fr of the credits row/],
    [DOCUMENT, (f) => { delete f['project-rows']['保存できません'].es; }, /missing translation: es for project row/],
    // orphans
    [DOCUMENT, (f) => { f.fr['閉じる'] = 'Fermer'; }, /orphan translation: fr for "閉じる"/],
    [DOCUMENT, (f) => { f.de['小'] = 'Klein'; }, /orphan translation: de for "小"/],
    [DOCUMENT, (f) => { f.en['中'] = 'Medium'; }, /orphan translation: en for "中"/],
    [DOCUMENT, (f) => { f['project-rows']['保存できません'].pt = 'x'; }, /orphan translation: pt/],
    [DOCUMENT, (f) => { f['project-rows']['開く'] = f['project-rows']['保存できません']; }, /repeats a dictionary key/],
    // tables
    [DOCUMENT, (f) => { f.keys[0].keys.push(null); }, /exactly one credits row/],
    [DOCUMENT, (f) => { f.keys[0].keys.shift(); }, /telling row "小" is not among the keys/],
    [DOCUMENT, (f) => { delete f['telling-rows']['中']; }, /missing translation: en for "中"/],
    // documents
    [DOCUMENT.replace('Top bar (3)', 'Top bar (4)'), () => {}, /holds 3 rows, not 4/],
    [DOCUMENT.replace('"中", "開く"', '"中"; "開く"'), () => {}, /unexpected text between keys/],
    [DOCUMENT.replace('"件を".', '"件を"'), () => {}, /does not end after its last key/],
    [DOCUMENT.replace(', (the open-source credits line of the settings dialog)', ''), () => {}, /credits row|holds 4 rows/],
    [DOCUMENT.replace('Dictionary contents', 'Contents'), () => {}, /no dictionary section/],
    [DOCUMENT.replace('(3): "小", ', '(2): '), () => {}, /telling row "小" is not among the keys/],
  ];
  for (const [document, edit, error] of cases) {
    assert.throws(() => generate(sources(edit, document)), error, String(error));
  }
});
