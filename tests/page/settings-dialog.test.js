'use strict';
// The settings dialog, the text size and the change log over the page's markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml, FakeElement } = require('./fakes');

const MARKUP = pageMarkup();

/** The started page; the side panel measures sideWidth px. */
function startedPage({ sideWidth = 0 } = {}) {
  const document = documentFromHtml(MARKUP);
  const rootStyle = {};
  document.documentElement = { style: { setProperty: (name, value) => { rootStyle[name] = value; } } };
  const side = new FakeElement('', { tagName: 'ASIDE' });
  side.getBoundingClientRect = () => ({ width: sideWidth });
  document.querySelector = (selector) => (selector === '.side' ? side : null);
  const row = document.getElementById('setFontRow');
  for (const size of ['s', 'm', 'l']) {
    const btn = new FakeElement('', { tagName: 'BUTTON' });
    btn.dataset.fs = size;
    row.append(btn);
  }
  const page = createPage(WHOLE_PAGE, { document });
  page.module('start').startPage();
  return { ...page, document, rootStyle, el: (id) => document.getElementById(id) };
}

test('the text size sets the scale of every text and marks its button', () => {
  const page = startedPage();
  for (const [size, scale] of [['s', '1'], ['m', '1.12'], ['l', '1.28'], ['xl', '1.12']]) {
    page.context.size = size;
    page.run('setFontSizeSel(size); applyFontSize()');
    assert.equal(page.rootStyle['--fs'], scale, size);
    const active = page.el('setFontRow').children.filter((btn) => btn.classList.contains('active')).map((btn) => btn.dataset.fs);
    assert.deepEqual(active, size === 'xl' ? [] : [size]);
  }
  // A click of "大" sets, shows and saves it.
  page.el('setFontRow').children[2].listeners.click[0]();
  assert.equal(page.rootStyle['--fs'], '1.28');
  assert.equal(JSON.parse(page.fakes.localStorage.getItem('kv_settings_v1')).fontSize, 'l');
});

test('the width range shows 384 without a panel width, clamped to 240..720 on steps of 4 from 240', () => {
  const cases = [[0, '384'], [100, '240'], [1000, '720'], [501, '500'], [503, '504'], [718.6, '720']];
  for (const [width, shown] of cases) {
    const page = startedPage({ sideWidth: width });
    page.module('settings/dialog').openSettings();
    assert.equal(page.el('setSideWidth').value, shown, String(width));
    assert.equal(page.el('setSideWidthVal').textContent, `${shown}px`, String(width));
    assert.equal(page.el('settingsModal').hidden, false);
  }
});

test('the change log in Korean: Korean items for 1.19, English for older releases, escaped, 1.17 undated', () => {
  const page = startedPage();
  page.run('CHANGELOG[1].items.en[0] = "a < b & \\"c\\""; setUiLang("ko"); renderChangelog()');
  const html = page.el('changelogBody').innerHTML;
  const releases = html.split('<h4>').slice(1);
  assert.deepEqual(releases.map((r) => /^version ([\d.]+)/.exec(r)[1]), ['1.19', '1.18', '1.17', '1.16', '1.15']);
  assert.match(releases[0], /^version 1\.19 <span class="changelog-date">2026-12-16<\/span><\/h4>/);
  assert.ok(releases[0].includes('<li>상단 바가 2줄로 줄바꿈되어도 아래 내용을 가리지 않도록 수정</li>'));
  assert.ok(releases[1].includes('<li>a &lt; b &amp; &quot;c&quot;</li>'));
  assert.ok(releases[1].includes('<li>Bottom bar (buttons + filmstrip) collapses as one unit</li>'));
  assert.match(releases[2], /^version 1\.17<\/h4>/);
  page.run('setUiLang("ja"); renderChangelog()');
  assert.ok(page.el('changelogBody').innerHTML.includes('<li>段階読み込み：未走査分をプレースホルダ枠で先に並べる</li>'));
});

test('Enter and Space on the brand badge open the change log and go no further', () => {
  for (const key of ['Enter', ' ']) {
    const page = startedPage();
    const event = {
      key, prevented: false, stopped: false,
      preventDefault() { this.prevented = true; }, stopPropagation() { this.stopped = true; },
    };
    for (const fn of page.el('brandBadge').listeners.keydown) fn(event);
    assert.deepEqual([event.prevented, event.stopped, page.el('changelogModal').hidden], [true, true, false], key);
  }
});

test('the language menu saves the setting, switches the page and logs both values', () => {
  const page = startedPage();
  const menu = page.el('setLangSel');
  menu.value = 'de';
  menu.listeners.change[0]();
  assert.equal(page.module('i18n/translate').uiLang, 'de');
  assert.equal(JSON.parse(page.fakes.localStorage.getItem('kv_settings_v1')).lang, 'de');
  assert.match(page.module('core/log').opLog.at(-1), /表示言語を変更：de（実効 de）$/);
  menu.value = 'pt';
  menu.listeners.change[0]();
  assert.equal(page.module('i18n/translate').uiLang, 'ja', 'an unknown code follows the browser, here Japanese');
});
