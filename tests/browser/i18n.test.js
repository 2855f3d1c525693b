'use strict';
// The page in every language: no Japanese left outside the places that keep it, the exact
// Japanese page back after a switch, the text size, the settings after a reload, and the badge.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ARTIFACTS, withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 240_000;
const LANGS = ['en', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
const PHOTOS = ['Canon_EOS_7D.jpg', 'Canon_EOS_1000D.jpg', 'Canon_PowerShot_S230.jpg']
  .map((name) => path.join(FIXTURES, 'camera-jpeg', name));

async function openPhotos(page) {
  await page.setInputFiles('#fileInputMulti', PHOTOS);
  await page.waitForFunction(() => document.getElementById('curName').textContent.endsWith('.jpg'), null, { timeout: 20_000 });
  await page.waitForFunction(() => !document.getElementById('exifOverlay').textContent.includes('EXIF読み込み中'));
}

/** Marks a favourite and a deletion candidate and opens every dialog the page has in turn. */
async function openEveryState(page) {
  await page.keyboard.press('Insert');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Delete');
  for (const [open, close] of [['btnBulkCopy', 'btnBulkCancel'], ['btnDelBulk', 'btnDelCancel']]) {
    await page.evaluate((ids) => ids.forEach((id) => document.getElementById(id).click()), [open, close]);
  }
  await page.keyboard.press('l');
  await page.click('#btnSettings');
  await page.click('#btnSetChangelog');
  await page.waitForFunction(() => document.getElementById('loupeStatus').hidden);
}

async function chooseLanguage(page, lang) {
  await page.evaluate((value) => {
    const menu = /** @type {HTMLSelectElement} */ (document.getElementById('setLangSel'));
    menu.value = value;
    menu.dispatchEvent(new Event('change'));
  }, lang);
  // The observer's changes land before the next frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

/** Every text of the document outside its script and styles, and every translated attribute. */
function pageMarkup() {
  const texts = [];
  const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!['SCRIPT', 'STYLE'].includes(node.parentElement?.tagName || '')) texts.push(node.nodeValue);
  }
  for (const el of document.querySelectorAll('[title], [aria-label], [placeholder]')) {
    for (const name of ['title', 'aria-label', 'placeholder']) if (el.hasAttribute(name)) texts.push(`${name}=${el.getAttribute(name)}`);
  }
  return texts;
}

/** Texts and attributes that still hold Japanese outside the places that keep it. */
function leftovers(lang) {
  const PROTECTED = ['kivrana-favorites.txt', 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat',
    'お気に入り一覧.txt', 'Kivrana Viewer', 'Kivrana'];
  const test = lang.startsWith('zh') ? /[\u3041-\u3096\u30a1-\u30fa]/ : /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0]/;
  const keptFallback = lang === 'en' || lang === 'de' ? ['焦点 '] : [];
  const skipped = (el) => Boolean(el.closest('[data-no-i18n], .fname, .nm, .tname, #curName, #brandName, #changelogBody'));
  const japanese = (text) => test.test([...PROTECTED, ...keptFallback].reduce((t, p) => t.split(p).join(''), text));
  const found = [];
  const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || ['SCRIPT', 'STYLE', 'TEXTAREA'].includes(parent.tagName) || skipped(parent)) continue;
    if (japanese(node.nodeValue)) found.push(node.nodeValue.trim());
  }
  for (const el of document.querySelectorAll('[title], [aria-label], [placeholder]')) {
    if (skipped(el)) continue;
    for (const name of ['title', 'aria-label', 'placeholder']) {
      const value = el.getAttribute(name);
      if (value !== null && japanese(value)) found.push(`${name}=${value}`);
    }
  }
  return found;
}

test('no Japanese is left in any language, and Japanese comes back exactly', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await openPhotos(page);
    await openEveryState(page);
    const japanesePage = await page.evaluate(pageMarkup);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    const faults = {};
    for (const lang of LANGS) {
      await chooseLanguage(page, lang);
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
      const left = await page.evaluate(leftovers, lang);
      if (left.length) faults[lang] = left;
      await page.screenshot({ path: path.join(ARTIFACTS, `i18n-${lang}.png`) });
    }
    assert.deepEqual(faults, {});
    await chooseLanguage(page, 'en');
    await chooseLanguage(page, 'ja');
    assert.deepEqual(await page.evaluate(pageMarkup), japanesePage);
    assert.deepEqual(info.errors, []);
  });
});

test('text size "大" scales 14 px text to 17.92 px; size and language survive a reload', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.click('#btnSettings');
    await page.click('#setFontRow button[data-fs="l"]');
    const size = () => page.evaluate(() => getComputedStyle(document.getElementById('btnSettingsClose')).fontSize);
    assert.equal(await size(), '17.92px');
    await chooseLanguage(page, 'fr');
    await page.reload();
    await page.waitForFunction(() => document.readyState === 'complete');
    assert.equal(await size(), '17.92px');
    assert.equal(await page.textContent('#btnSettingsClose'), 'Fermer');
    assert.equal(await page.evaluate(() => /** @type {HTMLSelectElement} */ (document.getElementById('setLangSel')).value), 'fr');
    await page.click('#btnSettings');
    await page.click('#setFontRow button[data-fs="s"]');
    assert.equal(await size(), '14px');
    assert.deepEqual(info.errors, []);
  });
});

test('Enter on the brand badge opens the change log and marks nothing', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await openPhotos(page);
    const shown = await page.textContent('#curName');
    await page.focus('#brandBadge');
    await page.keyboard.press('Enter');
    await page.keyboard.press(' ');
    assert.equal(await page.isVisible('#changelogModal'), true);
    assert.equal(await page.textContent('#favCount'), '（0）');
    assert.equal(await page.textContent('#curName'), shown);
    assert.match(await page.textContent('#changelogBody'), /^version 1\.19 2026-12-16/);
    assert.deepEqual(info.errors, []);
  });
});
