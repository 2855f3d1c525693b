'use strict';
// The translator: one text through a dictionary, the language found from the browser, the
// page's texts and attributes translated in place and restored, and the texts code writes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');
const { h, snapshot } = require('./i18n-dom');

const TRANSLATOR = ['i18n/translate', 'i18n/page-text'];
const EN = 1;
const DE = 5;

// key, en, zh-Hans, zh-Hant, ko, de, fr, es
const FIXTURE = [
  ['フォルダを開く', 'Open folder', '打开目录', '開啟資料夾', '폴더 열기', 'Ordner öffnen', 'Ouvrir un dossier', 'Abrir carpeta'],
  ['お気に入り', 'Favorites', '收藏', '我的最愛', '즐겨찾기', 'Favoriten', 'Favoris', 'Favoritas'],
  ['旧名', 'old name お気に入り一覧.txt', '旧名', '舊名', '옛 이름', 'alter Name', 'ancien nom', 'nombre antiguo'],
  ['あり', 'Yes', '有', '有', '있음', 'Ja', 'Oui', 'Sí'],
  ['件', ' items', ' 件', ' 件', '건', ' Einträge', ' éléments', ' elementos'],
  ['点', ' points', ' 点', ' 點', '점', ' Punkte', ' points', ' puntos'],
  ['焦点 ', '', '焦距 ', '焦距 ', '초점 ', '', 'Focale ', 'Focal '],
  ['保存', 'Save', '保存', '儲存', '저장', '', 'Enregistrer', 'Guardar'],
  ['連写', 'burst', '连拍', '連拍', '연사', 'Serie', 'rafale', 'ráfaga'],
  ['📸連', 'EMOJI', 'EMOJI', 'EMOJI', 'EMOJI', 'EMOJI', 'EMOJI', 'EMOJI'],
  ['\u9fa0\u9fa0', 'last', 'last', 'last', 'last', 'last', 'last', 'last'],
  ['\u9fa1\u9fa1', 'beyond', 'beyond', 'beyond', 'beyond', 'beyond', 'beyond', 'beyond'],
];

function translatorPage() {
  const page = createPage(TRANSLATOR);
  page.context.fixture = FIXTURE;
  page.run('globalThis.fixtureDict = prepareDictionary(fixture)');
  return page;
}

test('tr on a dictionary: exact and substring matches, blanks, counters, protected names and UTF-16 lengths', () => {
  const page = translatorPage();
  const cases = [
    // exact match keeps the blanks around the text
    ['  フォルダを開く ', EN, '  Open folder '],
    // substring pass inside a longer text, counter words included
    ['お気に入り 3件', EN, 'Favorites 3 items'],
    // "あり" only as a whole text
    ['あり', EN, 'Yes'],
    ['ありません', EN, 'ありません'],
    // protected names, also inside an inserted translation
    ['お気に入り一覧.txt を開く', EN, 'お気に入り一覧.txt を開く'],
    ['旧名：お気に入り', EN, 'old name お気に入り一覧.txt：Favorites'],
    // an empty cell falls back to English, then to the key, which later rows leave alone
    ['保存', DE, 'Save'],
    ['保存する', DE, 'Saveする'],
    ['焦点 24mm', EN, '焦点 24mm'],
    ['焦点 24mm', DE, '焦点 24mm'],
    ['焦点 24mm', 6, 'Focale 24mm'],
    // an emoji counts two units, so "📸連" (3) goes before "連写" (2)
    ['📸連写', EN, 'EMOJI写'],
  ];
  for (const [text, col, expected] of cases) {
    page.context.args = [text, col];
    assert.equal(page.run('translateWith(fixtureDict, ...args)'), expected, `${text} → ${col}`);
  }
});

test('tr: only Japanese texts, up to U+9FA0, and only outside Japanese', () => {
  const page = translatorPage();
  assert.equal(page.run('isJapanese("\\u9fa0")'), true);
  assert.equal(page.run('isJapanese("\\u9fa1ー・。")'), false);
  page.module('i18n/translate').setUiLang('en');
  assert.equal(page.module('i18n/translate').tr(null), null);
  assert.equal(page.module('i18n/translate').tr(undefined), undefined);
  assert.equal(page.module('i18n/translate').tr(12), '12');
  assert.equal(page.run('tr("\\u9fa1\\u9fa1")'), '\u9fa1\u9fa1');
  page.module('i18n/translate').setUiLang('ja');
  assert.equal(page.module('i18n/translate').tr('フォルダを開く'), 'フォルダを開く');
});

test('tr with the page dictionary: the counter keeps two blanks before "photos", "3秒" is "3s"', () => {
  const page = translatorPage();
  page.module('i18n/translate').setUiLang('en');
  const cases = [['/ – 枚', '/ –  photos'], ['3秒', '3s'], ['フォルダを開く', 'Open folder']];
  for (const [text, expected] of cases) {
    page.context.text = text;
    assert.equal(page.run('tr(text)'), expected, text);
  }
});

test('detectLang: the first listed language the page has, English when none', () => {
  const page = createPage(['settings/language']);
  const cases = [
    [{ languages: ['pt-BR', 'zh-TW'] }, 'zh-Hant'],
    [{ languages: ['pt-BR'] }, 'en'],
    [{ languages: ['zh-Hant-HK'] }, 'zh-Hant'],
    [{ languages: ['ZH-mo'] }, 'zh-Hant'],
    [{ languages: ['zh-CN', 'ja'] }, 'zh-Hans'],
    [{ languages: ['JA-jp'] }, 'ja'],
    [{ languages: ['fr-CA', 'de'] }, 'fr'],
    [{ languages: [], language: 'ko-KR' }, 'ko'],
    [{ languages: [] }, 'en'],
    [{}, 'en'],
  ];
  for (const [navigator, expected] of cases) {
    page.context.navigator = navigator;
    assert.equal(page.module('settings/language').detectLang(), expected, JSON.stringify(navigator));
  }
});

/** A small page: translated texts and attributes, and every kind of skipped place. */
function tree() {
  return h('body', {},
    h('button', { title: 'フォルダを開く', 'aria-label': 'お気に入り' }, ' フォルダを開く '),
    h('span', { class: 'fname' }, 'お気に入り.jpg'),
    h('span', { id: 'curName' }, 'お気に入り'),
    h('div', { 'data-no-i18n': '' }, h('b', { title: 'お気に入り' }, 'お気に入り')),
    h('textarea', { placeholder: 'お気に入り' }, 'お気に入り'),
    h('p', {}, 'Photos ', h('b', {}, 'お気に入り'), ' 3件'));
}

test('the walk translates texts and attributes outside skipped places; Japanese restores them exactly', () => {
  const page = createPage(TRANSLATOR);
  const body = tree();
  const original = snapshot(body);
  page.context.body = body;
  page.run('setUiLang("en"); i18nWalk(body)');
  assert.deepEqual(snapshot(body), [
    'title=Open folder', 'aria-label=Favorites', ' Open folder ',
    'お気に入り.jpg', 'お気に入り', 'title=お気に入り', 'お気に入り',
    'placeholder=Favorites', 'お気に入り',
    'Photos ', 'Favorites', ' 3 items',
  ]);
  page.run('setUiLang("ja"); i18nWalk(body)');
  assert.deepEqual(snapshot(body), original);
});

test('records: English → German translates again, later page text stays on the way back', () => {
  const page = createPage(TRANSLATOR);
  const body = tree();
  page.context.body = body;
  page.run('setUiLang("en"); i18nWalk(body)');
  page.run('setUiLang("de"); i18nWalk(body)');
  assert.equal(body.childNodes[0].childNodes[0].nodeValue, ' Ordner öffnen ');
  assert.equal(body.childNodes[0].getAttribute('title'), 'Ordner öffnen');
  // The page writes new texts while German is shown.
  body.childNodes[0].childNodes[0].nodeValue = 'Ready';
  body.childNodes[0].setAttribute('title', 'フォルダ');
  page.run('i18nWalk(body)');
  page.run('setUiLang("ja"); i18nWalk(body)');
  assert.equal(body.childNodes[0].childNodes[0].nodeValue, 'Ready');
  assert.equal(body.childNodes[0].getAttribute('title'), 'フォルダ');
  assert.equal(body.childNodes[0].getAttribute('aria-label'), 'お気に入り');
});

test('a text written in code through the translator is not translated a second time', () => {
  const page = createPage(TRANSLATOR);
  const el = h('span', {});
  page.context.el = el;
  page.module('i18n/translate').setUiLang('zh-Hans');
  const once = page.module('i18n/translate').tr('合焦エリア12件');
  assert.equal(once, '合焦区域 12 件');
  page.run('setTrText(el, "合焦エリア12件"); i18nTextNode(el.firstChild)');
  assert.equal(el.textContent, once);
  page.run('setTrAttr(el, "title", "合焦エリア12件"); i18nAttr(el, "title")');
  assert.equal(el.getAttribute('title'), once);
  // Unrecorded, the same output would gain a blank.
  page.run('el.textContent = tr("合焦エリア12件"); i18nTextNode(el.firstChild)');
  assert.equal(el.textContent, '合焦区域 12  件');
  // Back in Japanese the code's text returns.
  page.run('setTrText(el, "合焦エリア12件"); setUiLang("ja"); i18nTextNode(el.firstChild)');
  assert.equal(el.textContent, '合焦エリア12件');
});

test('a restore writes nothing when the text is already the untranslated one', () => {
  // Every write comes back to the observer as a change; a write of the same value would loop.
  const page = createPage(TRANSLATOR);
  const el = h('span', {});
  page.context.el = el;
  page.run('setTrText(el, "お気に入り")');
  let writes = 0;
  const node = el.firstChild;
  let value = node.nodeValue;
  Object.defineProperty(node, 'nodeValue', { get: () => value, set: (v) => { writes += 1; value = v; } });
  page.run('i18nTextNode(el.firstChild); i18nWalk(el)');
  assert.equal(writes, 0);
});

test('a name in a toast is shown as it stands; only the fixed pieces are translated', () => {
  const { makeDocument } = require('./fakes');
  const document = makeDocument();
  document.addElement('toast');
  const page = createPage(['i18n/toast', ...TRANSLATOR], { document });
  page.run('setUiLang("en"); toast(["★ お気に入りに登録しました：", named("IMG_点")])');
  const el = document.getElementById('toast');
  assert.equal(el.textContent, '★ Marked as favorite: IMG_点');
  assert.equal(el.children[1].getAttribute('data-no-i18n'), '');
  // The same message as one text would translate the name too.
  assert.equal(page.module('i18n/translate').tr('★ お気に入りに登録しました：IMG_点'), '★ Marked as favorite: IMG_ points');
});
