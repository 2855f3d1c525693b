'use strict';
// Culling by key and pointer in the browser build: keys navigate and mark,
// the favourites view narrows what they page through, the list file they
// cause lands in the writable folder (its restoring is marks-favlist's); the
// wheel, F, R and typing fields behave as on the desktop.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, fillFolder, waitForListFile, hex, fromFixtures } = require('./private-folder');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 60_000;
const CAMERA = path.join(FIXTURES, 'camera-jpeg');

// Folder contents by name: real camera JPEGs that decode.
const FOLDER = fromFixtures(CAMERA, {
  'A.jpg': 'Olympus_PEN_E-P3.jpg',
  'B 夏.jpg': 'Canon_EOS_REBEL_T3i.jpg',
  'C.jpg': 'Nikon_D5000.jpg',
});
const SHOOT = 'cull';

async function openFolder(page) {
  await page.click('#btnPickDir');
  await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
}

const shown = (page) => page.textContent('#curName');
const picked = (page) => page.evaluate(() => [...document.querySelectorAll('#pickedList .name')].map((el) => el.textContent));

/** Waits until the main image has a layout size, so zooming can act. */
const imageLaidOut = (page) => page.waitForFunction(() => {
  const img = document.getElementById('mainImg');
  return img.complete && img.naturalWidth > 0 && img.offsetWidth > 0;
});

test('keys page through the photos and mark them; the list file follows', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, FOLDER);
    await openFolder(page);
    assert.equal(await shown(page), 'A.jpg');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await shown(page), 'C.jpg', 'wraps from the first to the last');
    await page.keyboard.press('Home');
    await page.keyboard.press('Insert');
    assert.equal(await page.textContent('#toast'), '★ お気に入りに登録しました：A');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Delete');
    assert.equal(await shown(page), 'B 夏.jpg');
    assert.deepEqual(await picked(page), ['A（JPG）', 'B 夏（JPG）']);
    assert.equal(await page.textContent('#delCount'), '（1件）');
    assert.equal(await waitForListFile(page, SHOOT, hex('A.jpg\r\nB 夏.jpg')), hex('A.jpg\r\nB 夏.jpg'));

    // a clicked button gives the focus back: Space moves exactly one photo
    await page.click('#btnNext2');
    assert.equal(await shown(page), 'C.jpg');
    await page.keyboard.press(' ');
    assert.equal(await shown(page), 'A.jpg');

    // the favourites view: the keys page through the favourites only
    await page.click('#btnViewFav');
    await page.keyboard.press('End');
    assert.equal(await shown(page), 'B 夏.jpg');
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(page), 'A.jpg');
    await page.keyboard.press('Insert');
    assert.equal(await shown(page), 'B 夏.jpg', 'un-marked in the favourites view, the next one moves up');
    assert.equal(await waitForListFile(page, SHOOT, hex('B 夏.jpg')), hex('B 夏.jpg'));
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});

test('the wheel zooms about the pointer, F returns to fit and back, R turns; a focused select keeps the arrows', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, FOLDER);
    await openFolder(page);
    await imageLaidOut(page);
    const box = await page.locator('#mainImg').boundingBox();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.4);
    await page.mouse.wheel(0, -300);
    await page.waitForFunction(() => document.getElementById('stage').classList.contains('zoomed'));
    assert.match(await page.textContent('#btnFit'), /^(拡大 \d+%|等倍 100%) F$/);
    const zoom = await page.evaluate(() => document.getElementById('mainImg').style.transform);
    assert.match(zoom, /^translate\(.+px, .+px\) scale\(1\.6\d*\)$/, 'e^(300 x 0.0016)');
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'the page itself does not scroll');

    await page.keyboard.press('f');
    assert.equal(await page.evaluate(() => document.getElementById('mainImg').style.transform), '');
    assert.equal(await page.textContent('#btnFit'), '全体表示 F');
    await page.keyboard.press('F');
    assert.equal(await page.evaluate(() => document.getElementById('stage').classList.contains('zoomed')), true,
      'back to the last zoom');
    await page.keyboard.press('f');

    await page.keyboard.press('r');
    assert.match(await page.evaluate(() => document.getElementById('mainImg').style.transform), /rotate\(90deg\)$/);
    assert.equal(await page.textContent('#toast'), '↻ 表示を右へ90°回転しました（ファイルは変更されません）');
    await page.keyboard.press('Shift+R');
    assert.equal(await page.evaluate(() => document.getElementById('mainImg').style.transform), '');

    await page.focus('#filterSel');
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(page), 'A.jpg', 'the select keeps the arrow');
    await page.click('#btnFit');
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(page), 'B 夏.jpg', 'after a button click the arrows page again');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});

test('keys never act behind the settings or the change log; Escape closes them; a menu choice or a click on the photo gives the keys back', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, FOLDER);
    await openFolder(page);
    const dialogs = [['#btnSettings', '#settingsModal'], ['#brandBadge', '#changelogModal']];
    for (const [opener, modal] of dialogs) {
      await page.click(opener);
      await page.locator(modal).waitFor({ state: 'visible' });
      for (const key of ['ArrowRight', 'Delete', 'Insert', 'End']) await page.keyboard.press(key);
      assert.equal(await shown(page), 'A.jpg', `${modal}: nothing moved behind it`);
      assert.deepEqual([await page.textContent('#delCount'), await picked(page)], ['', []], `${modal}: nothing marked`);
      await page.keyboard.press('Escape');
      assert.equal(await page.locator(modal).isHidden(), true, `${modal} closed by Escape`);
    }

    await page.focus('#filterSel');
    await page.selectOption('#filterSel', 'jpg');
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(page), 'B 夏.jpg', 'after a choice in the filter menu the arrows page');

    await page.focus('#sortSel');
    const box = await page.locator('#stage').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(page), 'C.jpg', 'after a click on the photo the arrows page');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});
