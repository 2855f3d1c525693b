'use strict';
// The generated dictionary against the committed tables' figures and the rules of a
// translation: every cell real, cut like its key, protected names and key names kept,
// and unchanged by the substring pass that follows its insertion.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, loadPage } = require('./harness.js');
const { LANGS } = require('../../tools/gen-dictionary.js');

const TRANSLATIONS = path.join(ROOT, 'page', 'translations');
/** @param {string} name */
const readTable = (name) => JSON.parse(fs.readFileSync(path.join(TRANSLATIONS, name), 'utf8'));
const CHANGELOG_LANGS = ['zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
const CHANGELOG_ITEMS = 13;

const { I18N_DICT: DICT, I18N_PROJECT_ROWS: PROJECT } = (() => {
  const page = loadPage(['i18n/dictionary-data']);
  // Plain arrays of this realm, so deep comparisons see the texts only.
  return JSON.parse(JSON.stringify({ I18N_DICT: page.module('i18n/dictionary-data').I18N_DICT, I18N_PROJECT_ROWS: page.module('i18n/dictionary-data').I18N_PROJECT_ROWS }));
})();
const ALL_ROWS = [...DICT, ...PROJECT];
const col = (lang) => LANGS.indexOf(lang);
const TRANSLATED = LANGS.slice(1);

const PROTECTED = [
  'kivrana-favorites.txt', 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat', 'お気に入り一覧.txt',
  'Kivrana', 'Kivrana Viewer',
];
const COUNTER_WORDS = ['件', '枚', '個', '点', '秒', '約'];
const EXACT_ONLY = ['あり', 'なし'];
const isJapanese = (s) => /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0\u301c]/.test(s);
const KANA = /[\u3041-\u3096\u30a1-\u30fa]/;
const IDEOGRAPH = /[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]/;
const PLACEHOLDER = [/\bTODO\b/, /\bFIXME\b/, /\?\?\?/, /\[(?:ja|en|zh(?:-Hans|-Hant)?|ko|de|fr|es)\]/i,
  /<\/?[a-z][\w-]*(?:\s[^>]*)?>/i];
// File, key and tag names that every cell of a key holding them repeats as they stand.
const KEPT_NAMES = /\.txt\b|\.bat\b|%[A-Z]+%|kv_settings_v1|deviceMemory|MakerNote|Orientation|Chrome \/ Edge|Shift\+[A-Z]|\b(?:Insert|Delete)\b|\((?:[A-Z]|←|→)\)/g;
const BLANK = /\s/;

/** @param {string} s */
const withoutProtected = (s) => PROTECTED.reduce((text, p) => text.split(p).join(''), s);
/** @param {string} s @param {string} part */
const count = (s, part) => s.split(part).length - 1;
/** @param {string} s */
const units = (s) => s.length;
const hasAstral = (s) => [...s].some((ch) => ch.codePointAt(0) > 0xffff);

// Cells that may equal their key in Chinese, with the reason.
const ZH_SAME_AS_KEY = new Map([
  ['小', 'the same character means small'],
  ['中', 'the same character means medium'],
  ['大', 'the same character means large'],
  ['秒', 'the same character means seconds'],
  ['約', 'the same character means about (Traditional)'],
  ['最大', 'the same word means maximum'],
  ['最小化', 'the same word means minimise'],
  ['縮小', 'the same word means zoom out (Traditional)'],
  ['設定', 'the same word means settings (Traditional)'],
  ['⚙ 設定', 'the same word means settings (Traditional)'],
  ['確認', 'the same word means confirm (Traditional)'],
  ['標準', 'the same word means standard (Traditional)'],
  ['💾 保存', 'the same word means save (Simplified)'],
  ['／', 'punctuation; never applied on its own'],
  ['）。', 'closing punctuation of a message'],
  ['JPG+RAW', 'format names'],
  ['JPG+RAW（RAW ', 'format names with full-width punctuation'],
]);

// Cells that may equal the English cell, by English text: the languages and the reason.
const SAME_AS_ENGLISH = new Map([
  ['EXIF', [TRANSLATED, 'a tag standard\'s name']],
  ['JPG+RAW', [TRANSLATED, 'format names']],
  ['JPG+RAW (RAW ', [['ko', 'de', 'fr', 'es'], 'format names']],
  ['s', [['de', 'fr', 'es'], 'the unit symbol of seconds']],
  ['~', [['de', 'fr', 'es'], 'the sign for about']],
  [' / ', [['ko', 'de', 'fr', 'es'], 'a separator']],
  ['.', [['fr', 'es'], 'the full stop that ends the sentence']],
  [').', [['de', 'fr', 'es'], 'closing punctuation']],
  ['MakerNote: ', [['ko', 'de', 'es'], 'a tag name with its colon']],
  [' photos', [['fr'], 'the French plural is the same word']],
  [' photos)', [['fr'], 'the French plural is the same word']],
  [' photos).', [['fr'], 'the French plural is the same word']],
  [' photos · ', [['fr'], 'the French plural is the same word']],
  [' points', [['fr'], 'the French plural is the same word']],
  ['Copyright', [['fr'], 'the same word in French']],
  ['[Message]', [['fr'], 'the same word in French']],
  ['Version ', [['de', 'fr'], 'the same word in German and French']],
  ['Version: ', [['de'], 'the same word in German']],
  ['Standard', [['de', 'fr'], 'the same word in German and French']],
  ['Maximum', [['de', 'fr'], 'the same word in German and French']],
  ['Info', [['de'], 'the same short word in German']],
  ['Update', [['de'], 'the loan word German UIs use']],
  ['💬 Feedback', [['de'], 'the loan word German UIs use']],
  ['Feedback', [['de'], 'the loan word German UIs use']],
  ['–', [['de', 'fr', 'es'], 'the dash of a range']],
]);

// Cells that may drop an edge blank of their key: key → languages and reason. Besides these,
// a Chinese cell may end in a full-width colon where its key ends in ": ".
const LATIN = ['en', 'de', 'fr', 'es'];
const EDGE_BLANK_DROPPED = new Map([
  ['件（対象ファイルは合計 ', [LATIN, 'the opening parenthesis hugs the number that follows']],
  ['件（ファイル ', [LATIN, 'the opening parenthesis hugs the number that follows']],
  [' ファイル失敗', [['ko'], 'a Korean counter joins its number']],
  [' ファイル）', [['ko'], 'a Korean counter joins its number']],
  [' ファイルは、バッチに入れられないため除いています）', [['ko'], 'a Korean counter joins its number']],
  [' をダウンロードしてインストールしています…', [['es'], 'the colon follows the version directly']],
]);
/** @param {string} key @param {string} lang @param {string} cell */
const fullWidthColon = (key, lang, cell) => lang.startsWith('zh') && key.endsWith(': ') && cell.endsWith('：');

/** @param {string[]} row @param {string} lang */
const cellOf = (row, lang) => row[col(lang)];

test('the rows are the committed keys in order, the credits row after "削除候補 "', () => {
  const groups = readTable('keys.json');
  assert.deepEqual(groups.map((g) => g.keys.length), [38, 57, 61, 50, 32, 46, 50, 45, 27, 52, 92]);
  assert.equal(DICT.length, 550);
  for (const row of ALL_ROWS) {
    assert.equal(row.length, 8, `row "${row[0]}"`);
    for (const cell of row) assert.equal(typeof cell, 'string', `row "${row[0]}"`);
  }
  const keys = DICT.map((row) => row[0]);
  const creditsAt = keys.indexOf('削除候補 ') + 1;
  const expected = groups.flatMap((g) => g.keys);
  assert.equal(expected.indexOf(null), creditsAt);
  expected[creditsAt] = keys[creditsAt];
  assert.deepEqual(keys, expected);
  const credits = JSON.parse(fs.readFileSync(path.join(TRANSLATIONS, 'credits.json'), 'utf8'));
  assert.deepEqual(DICT[creditsAt], LANGS.map((lang) => credits[lang]));
});

test('the keys\' figures', () => {
  const keys = DICT.map((row) => row[0]);
  const creditsAt = keys.indexOf('削除候補 ') + 1;
  const quoted = keys.filter((_, i) => i !== creditsAt);
  assert.equal(quoted.length, 549);
  assert.equal(new Set(ALL_ROWS.map((row) => row[0])).size, ALL_ROWS.length, 'a key occurs twice');
  const trailingPairs = keys.filter((k) => k.endsWith(' ') && keys.includes(k.slice(0, -1))).map((k) => k.slice(0, -1));
  assert.deepEqual(trailingPairs.sort(), ['お気に入り', '削除候補', '📸 連写グループ'].sort());
  assert.equal(quoted.filter((k) => k !== k.trim()).length, 67);
  assert.deepEqual(quoted.filter((k) => units(k) === 1), ['小', '中', '大', '枚', '件', '個', '点', '秒', '／', '約']);
  assert.equal(quoted.filter(hasAstral).length, 40);
  assert.deepEqual(quoted.filter((k) => !isJapanese(k)), ['JPG+RAW', '／', 'JPG+RAW（RAW ', 'MakerNote: ', '）。']);
  for (const [key] of PROJECT) assert.ok(isJapanese(key), `project row "${key}" is no Japanese text`);
});

test('the telling rows, "なし", "中" and "大" stand as the committed telling table gives them', () => {
  const telling = Object.entries(readTable('telling-rows.json'));
  const whole = telling.filter(([, cells]) => Object.keys(cells).length === TRANSLATED.length);
  assert.equal(whole.length, 18);
  assert.ok(whole.some(([key]) => key === 'なし'));
  const byKey = new Map(DICT.map((row) => [row[0], row]));
  for (const [key, cells] of whole) assert.deepEqual(byKey.get(key), [key, ...TRANSLATED.map((lang) => cells[lang])], `row "${key}"`);
  const englishOnly = telling.filter(([, cells]) => Object.keys(cells).length !== TRANSLATED.length);
  assert.deepEqual(englishOnly, [['中', { en: 'Medium' }], ['大', { en: 'Large' }]]);
  assert.equal(cellOf(byKey.get('中'), 'en'), 'Medium');
  assert.equal(cellOf(byKey.get('大'), 'en'), 'Large');
});

/**
 * Why a cell does not count as translated, or null.
 * @param {string[]} row @param {string} lang
 */
function untranslatedReason(row, lang) {
  const key = row[0];
  const cell = cellOf(row, lang);
  if (cell === '') return key === '焦点 ' && (lang === 'en' || lang === 'de') ? null : 'empty';
  const bare = withoutProtected(cell);
  if (lang.startsWith('zh')) {
    if (KANA.test(bare)) return 'kana';
    if (cell === key && !ZH_SAME_AS_KEY.has(key)) return 'equals the key';
  } else if (KANA.test(bare) || IDEOGRAPH.test(bare)) {
    return 'Japanese left';
  }
  if (lang !== 'en' && cell === cellOf(row, 'en')) {
    const reviewed = SAME_AS_ENGLISH.get(cell);
    if (!reviewed || !reviewed[0].includes(lang)) return 'equals English';
  }
  if (PLACEHOLDER.some((re) => re.test(cell))) return 'placeholder';
  return null;
}

test('no row is untranslated', () => {
  const untranslated = ALL_ROWS.flatMap((row) => TRANSLATED
    .map((lang) => [row[0], lang, untranslatedReason(row, lang)])
    .filter(([, , reason]) => reason));
  assert.deepEqual(untranslated, [], `${new Set(untranslated.map(([key]) => key)).size} untranslated rows`);
});

test('the untranslated-row rules catch each kind of fault', () => {
  const row = (cells) => ['写真を開く', ...TRANSLATED.map((lang) => cells[lang] ?? `${lang} text`)];
  const cases = [
    // faults
    [row({ ko: '' }), 'ko', 'empty'],
    [row({ en: 'Open 写真' }), 'en', 'Japanese left'],
    [row({ de: 'Foto öffnen（を）' }), 'de', 'Japanese left'],
    [row({ 'zh-Hans': '打开写真を' }), 'zh-Hans', 'kana'],
    [row({ 'zh-Hant': '写真を開く' }), 'zh-Hant', 'kana'],
    [row({ en: 'Open photo', fr: 'Open photo' }), 'fr', 'equals English'],
    [row({ es: 'TODO' }), 'es', 'placeholder'],
    [row({ fr: '[fr] Ouvrir' }), 'fr', 'placeholder'],
    [row({ de: '<b>Öffnen</b>' }), 'de', 'placeholder'],
    // sound cells
    [row({ en: 'Open お気に入り一覧.txt' }), 'en', null],
    [row({ es: 'Abrir todo' }), 'es', null],
    [row({ 'zh-Hans': '打开照片' }), 'zh-Hans', null],
    [['焦点 ', '', '焦距 ', '焦距 ', '초점 ', '', 'Focale ', 'Focal '], 'de', null],
    [['秒', 's', '秒', '秒', '초', 's', 's', 's'], 'zh-Hant', null],
    [['秒', 's', '秒', '秒', '초', 's', 's', 's'], 'fr', null],
  ];
  for (const [cells, lang, reason] of cases) assert.equal(untranslatedReason(cells, lang), reason, `${lang} ${cells[col(lang)]}`);
  const zhSame = ['開始', 'en', '開始', '開始', 'ko', 'de', 'fr', 'es'];
  assert.equal(untranslatedReason(zhSame, 'zh-Hant'), 'equals the key');
});

test('protected strings, file names and key names stay in every cell', () => {
  const faults = [];
  for (const row of ALL_ROWS) {
    const names = row[0].match(KEPT_NAMES) || [];
    for (const lang of TRANSLATED) {
      const cell = cellOf(row, lang);
      if (cell === '') continue;
      for (const p of PROTECTED) if (count(cell, p) !== count(row[0], p)) faults.push([row[0], lang, p]);
      for (const name of names) if (count(cell, name) < count(row[0], name)) faults.push([row[0], lang, name]);
    }
  }
  assert.deepEqual(faults, []);
});

test('an edge blank of a key stays in every cell unless reviewed', () => {
  const faults = [];
  for (const row of ALL_ROWS) {
    const key = row[0];
    const reviewed = EDGE_BLANK_DROPPED.get(key);
    for (const lang of TRANSLATED) {
      const cell = cellOf(row, lang);
      if (cell === '' || (reviewed && reviewed[0].includes(lang))) continue;
      if (BLANK.test(key[0]) && !BLANK.test(cell[0])) faults.push([key, lang, 'leading']);
      if (BLANK.test(key.at(-1)) && !BLANK.test(cell.at(-1)) && !fullWidthColon(key, lang, cell)) {
        faults.push([key, lang, 'trailing']);
      }
    }
  }
  assert.deepEqual(faults, []);
});

/** @param {string} s */
const protect = (s) => PROTECTED.reduce((text, p, i) => text.split(p).join(`\u0001${i}\u0002`), s);

test('every cell comes out of the substring pass that follows its insertion unchanged', () => {
  // The pass order: keys with protected strings rewritten, longest first, ties in table order.
  const sorted = ALL_ROWS.map((row, order) => ({ row, key: protect(row[0]), order }))
    .sort((a, b) => units(b.key) - units(a.key) || a.order - b.order);
  const applied = (key) => key !== '' && (units(key) >= 2 || COUNTER_WORDS.includes(key)) && !EXACT_ONLY.includes(key);
  const faults = [];
  sorted.forEach(({ row }, at) => {
    // A key inserted as its own fallback is frozen by the translator, so no later row matches inside it.
    const later = sorted.slice(at + 1).filter((entry) => applied(entry.key));
    for (const lang of TRANSLATED) {
      const i = col(lang);
      if (!cellOf(row, lang) && !cellOf(row, 'en')) continue;
      const inserted = protect(cellOf(row, lang) || cellOf(row, 'en'));
      const after = later.reduce((text, entry) => (text.includes(entry.key)
        ? text.split(entry.key).join(entry.row[i] || entry.row[1] || entry.row[0]) : text), inserted);
      if (after !== inserted) faults.push([row[0], lang, after]);
    }
  });
  assert.deepEqual(faults, []);
});

test('batch-file lines keep their command word and variables and take no character the interpreter acts on',
  () => {
    const lines = ALL_ROWS.filter(([key]) => /^(?:rem|echo) |%[A-Z]+%/.test(key));
    assert.equal(lines.length, 8);
    for (const row of lines) {
      const word = /^(rem|echo) /.exec(row[0]);
      for (const lang of TRANSLATED) {
        const cell = cellOf(row, lang);
        if (word) assert.ok(cell.startsWith(word[0]), `${lang} "${cell}"`);
        assert.doesNotMatch(cell, /[&|<>^]/, `${lang} "${cell}"`);
        for (const variable of ['%OK%', '%NG%']) assert.equal(count(cell, variable), count(row[0], variable), `${lang} "${cell}"`);
      }
    }
  });

test('the release 1.19 notes hold 13 texts in every language', () => {
  const [newest] = readTable(path.join('changelog', 'releases.json'));
  assert.equal(newest.v, '1.19');
  assert.equal(newest.items.ja.length, CHANGELOG_ITEMS);
  assert.equal(newest.items.en.length, CHANGELOG_ITEMS);
  for (const lang of CHANGELOG_LANGS) {
    const items = readTable(path.join('changelog', `${lang}.json`));
    assert.ok(Array.isArray(items), lang);
    assert.equal(items.length, CHANGELOG_ITEMS, lang);
    for (const item of items) {
      assert.ok(typeof item === 'string' && item.trim() !== '', `${lang}: an empty item`);
      assert.doesNotMatch(withoutProtected(item), lang.startsWith('zh') ? KANA : /[\u3041-\u30fa\u3400-\u9fff]/, lang);
    }
  }
});
