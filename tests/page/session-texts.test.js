'use strict';
// Texts a culling session shows outside Japanese: the burst chip, the range dash, the list
// names' composition and tooltip, the list-copy toast and the bulk copy's empty result, with
// the page's own dictionary in every language; Japanese stays exactly as written.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');
const { h, snapshot } = require('./i18n-dom');

const TRANSLATOR = ['i18n/translate', 'i18n/page-text'];
const OTHERS = ['en', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
// Chinese writes ideographs itself; there only kana give Japanese away.
const japaneseIn = (lang, text) =>
  (lang.startsWith('zh') ? /[\u3041-\u3096\u30a1-\u30fa]/ : /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0\u301c]/).test(text);

/** Texts as the page writes them, each with its English form. */
const TEXTS = [
  ['連写×12', 'Burst ×12'],
  ['お気に入り一覧（3件）をコピーしました', 'Favorites list (3 items) copied'],
  ['完了：対象ファイルがありませんでした', 'Done: there were no files to copy'],
  ['選んだ種類（RAWのみ）のファイルがお気に入りにありませんでした', 'The chosen kinds (RAW only): none of the favorites had such files'],
  ['クリックでこの写真へジャンプ', 'Click to jump to this photo'],
  ['フィードバック', 'Feedback'],
  ['〜', '–'],
];

test('the session\'s texts leave no Japanese in any other language and stay as written in Japanese', () => {
  const page = createPage(TRANSLATOR);
  const tr = (lang, text) => {
    page.context.args = [lang, text];
    return page.run('setUiLang(args[0]), tr(args[1])');
  };
  for (const [text, english] of TEXTS) {
    assert.equal(tr('ja', text), text);
    assert.equal(tr('en', text), english);
    for (const lang of OTHERS) {
      const shown = tr(lang, text);
      assert.ok(!japaneseIn(lang, shown), `${lang}: "${text}" shows "${shown}"`);
      for (const digits of text.match(/\d+/g) || []) assert.ok(shown.includes(digits), `${lang}: "${shown}" keeps ${digits}`);
    }
  }
});

test('the wave dash counts as Japanese alone; times and other punctuation do not', () => {
  const page = createPage(TRANSLATOR);
  const cases = [['〜', true], ['10:00:00', false], ['ー・。', false], ['50%〜300%', true]];
  for (const [text, japanese] of cases) {
    page.context.text = text;
    assert.equal(page.run('isJapanese(text)'), japanese, text);
  }
});

test('a burst range and a list row: the dash, the composition and the tooltip are translated, the name kept, Japanese restored', () => {
  const page = createPage(TRANSLATOR);
  const body = h('div', {},
    h('span', { class: 'bt' }, '10:00:00', '〜', '10:00:02'),
    h('span', { class: 'name', title: 'クリックでこの写真へジャンプ' }, h('span', { class: 'nm' }, '夏の旅'), '（RAWのみ）'));
  const original = snapshot(body);
  page.context.body = body;
  page.run('setUiLang("de"); i18nWalk(body)');
  assert.deepEqual(snapshot(body), ['10:00:00', '–', '10:00:02', 'title=Klicken, um zu diesem Foto zu springen', '夏の旅', '（Nur RAW）']);
  page.run('setUiLang("ja"); i18nWalk(body)');
  assert.deepEqual(snapshot(body), original);
});
