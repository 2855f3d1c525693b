'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');

// The modules every part of the page uses.
const SHARED = ['core/dom', 'core/format', 'i18n/toast'];

function sharedPage(extra) {
  const page = createPage(SHARED, {}, extra);
  const toastEl = page.fakes.document.addElement('toast');
  toastEl.className = 'toast';
  return { ...page, toastEl };
}

test('extOf and baseOf split at the last dot', () => {
  const { get } = sharedPage();
  const extOf = get('extOf');
  const baseOf = get('baseOf');
  const cases = [
    // name, extension, base name
    ['IMG_0001.CR3', 'cr3', 'IMG_0001'],
    ['IMG_0001', '', 'IMG_0001'],
    ['a.tar.gz', 'gz', 'a.tar'],
    ['a.b.jpg', 'jpg', 'a.b'],
    ['.hidden', 'hidden', ''],
    ['trailing.', '', 'trailing'],
    ['Ünïcode.JPEG', 'jpeg', 'Ünïcode'],
  ];
  for (const [name, ext, base] of cases) {
    assert.equal(extOf(name), ext, `extOf(${name})`);
    assert.equal(baseOf(name), base, `baseOf(${name})`);
  }
});

test('fmtSize picks the unit before rounding and marks missing sizes', () => {
  const fmtSize = sharedPage().get('fmtSize');
  const cases = [
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.00 MB'],
    [1073741823, '1024.00 MB'],
    [1073741824, '1.00 GB'],
    [5 * 1073741824, '5.00 GB'],
    // missing values
    [undefined, '—'],
    [null, '—'],
    [NaN, '—'],
    ['', '—'],
    ['abc', '—'],
  ];
  for (const [bytes, text] of cases) assert.equal(fmtSize(bytes), text, `fmtSize(${String(bytes)})`);
});

test('$ gives null for an id that does not exist', () => {
  const { get, fakes } = sharedPage();
  const el = fakes.document.addElement('known');
  assert.equal(get('$')('known'), el);
  assert.equal(get('$')('missing'), null);
});

test('shared references of elements that are not in the document are null', () => {
  const { get } = sharedPage();
  for (const name of ['stage', 'mainImg', 'overlay', 'filmstrip', 'afLayer', 'afNote']) {
    assert.equal(get(name), null, name);
  }
});

test('a toast shows for 2.6 s and then slides away', () => {
  const { get, toastEl, fakes } = sharedPage();
  get('toast')('保存しました');
  assert.equal(toastEl.textContent, '保存しました');
  assert.equal(toastEl.className, 'toast show');
  fakes.clock.advance(2599);
  assert.equal(toastEl.className, 'toast show');
  fakes.clock.advance(1);
  assert.equal(toastEl.className, 'toast');
  assert.equal(fakes.clock.pending(), 0);
});

test('a newer toast replaces the older at once and gets its own full time', () => {
  const { get, toastEl, fakes } = sharedPage();
  const toast = get('toast');
  toast('失敗しました', true);
  assert.equal(toastEl.className, 'toast show err');
  fakes.clock.advance(1000);
  toast('次へ');
  assert.equal(toastEl.textContent, '次へ');
  assert.equal(toastEl.className, 'toast show', 'the normal toast drops the error colour');
  fakes.clock.advance(2599);
  assert.equal(toastEl.className, 'toast show', 'the first toast\'s timer no longer hides it');
  fakes.clock.advance(1);
  assert.equal(toastEl.className, 'toast');
  assert.equal(fakes.clock.pending(), 0);
});

test('a toast sets its message as plain text, never as markup', () => {
  const { get, toastEl } = sharedPage();
  const markup = '<img src=x onerror="alert(1)">IMG_<b>1</b>.jpg';
  get('toast')(markup);
  assert.equal(toastEl.textContent, markup);
  assert.deepEqual(toastEl.markupWrites, []);
});

test('a toast goes through the translator', () => {
  const { get, run, toastEl } = sharedPage();
  run('tr = (s) => `EN:${s}`');
  get('toast')('保存しました');
  assert.equal(toastEl.textContent, 'EN:保存しました');
});

test('a toast without its element does nothing', () => {
  const { get, fakes } = createPage(SHARED);
  assert.doesNotThrow(() => get('toast')('x'));
  assert.equal(fakes.clock.pending(), 0);
});
