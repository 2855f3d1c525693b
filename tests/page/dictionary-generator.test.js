'use strict';
// The dictionary generator on a small source document: what it takes from the document,
// what from the translation sources, and the faults it refuses.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { LANGS, generate } = require('../../tools/gen-dictionary.js');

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

const ROOT_TMP = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-dict-'));
test.after(() => fs.rmSync(ROOT_TMP, { recursive: true, force: true }));

/** A directory of translation sources, each changed by `edit` first. */
function sources(edit = () => {}) {
  const files = {
    ...Object.fromEntries(TRANSLATED.map((lang) => [lang, structuredClone(CELLS[lang])])),
    credits: structuredClone(CREDITS),
    'project-rows': structuredClone(PROJECT),
  };
  edit(files);
  const dir = fs.mkdtempSync(path.join(ROOT_TMP, 'sources-'));
  for (const [name, content] of Object.entries(files)) fs.writeFileSync(path.join(dir, `${name}.json`), JSON.stringify(content));
  return dir;
}

/** The exported constants of a generated module. @param {string} text */
function evaluate(text) {
  const exports = {};
  vm.runInNewContext(text.replace(/^export const (\w+) =/gm, 'exports.$1 ='), { exports });
  return JSON.parse(JSON.stringify(exports));
}

test('the generator lays the document\'s rows and fills the rest from the translation sources', () => {
  const data = evaluate(generate(DOCUMENT, sources()));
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

test('the generator refuses a missing cell, an orphan translation and a document it cannot read', () => {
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
    // documents
    [DOCUMENT.replace('Top bar (3)', 'Top bar (4)'), () => {}, /holds 3 rows, not 4/],
    [DOCUMENT.replace('"中", "開く"', '"中"; "開く"'), () => {}, /unexpected text between keys/],
    [DOCUMENT.replace('"件を".', '"件を"'), () => {}, /does not end after its last key/],
    [DOCUMENT.replace(', (the open-source credits line of the settings dialog)', ''), () => {}, /credits row|holds 4 rows/],
    [DOCUMENT.replace('Dictionary contents', 'Contents'), () => {}, /no dictionary section/],
    [DOCUMENT.replace('(3): "小", ', '(2): '), () => {}, /telling row "小" is not among the keys/],
  ];
  for (const [document, edit, error] of cases) {
    assert.throws(() => generate(document, sources(edit)), error, String(error));
  }
});
