'use strict';
// A culling session in the browser build, worked as a photographer does, by
// real keys and clicks on a folder of 104 photos: paging, a choice in the filter
// menu and the keys after it, keys behind the settings dialog and the change log,
// marking, deleting candidates before the shown photo, opening the folder again
// and a reload; in English and in German nothing shows Japanese outside the file
// names and no control clips its label.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, waitForListFile, hex } = require('./private-folder');
const { sessionFiles, sessionPhotos } = require('../session-folder');
const { screenFaults } = require('../screen-faults');

const TIMEOUT = 150_000;
const SHOOT = 'shoot-2027';
const FILES = sessionFiles();
const PHOTOS = sessionPhotos();
const KEPT = [SHOOT, ...Object.keys(FILES), ...Object.keys(FILES).map((name) => name.replace(/\.[^.]+$/, '')),
  'kivrana-favorites.txt', 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat', 'お気に入り一覧.txt', '焦点 '];

/** Writes the session's files into the origin-private folder, each fixture sent once. */
function fillSessionFolder(page) {
  const sources = [...new Set(Object.values(FILES))];
  const contents = sources.map((source) => fs.readFileSync(source).toString('base64'));
  const list = Object.entries(FILES).map(([name, source]) => [name, sources.indexOf(source)]);
  return page.evaluate(async ([folder, data, names]) => {
    const bytes = data.map((b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
    for (const [name, at] of names) {
      const stream = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await stream.write(bytes[at]);
      await stream.close();
    }
  }, [SHOOT, contents, list]);
}

const folderNames = (page) => page.evaluate(async (name) => {
  const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
  const names = [];
  for await (const child of dir.values()) names.push(child.name);
  return names.sort();
}, SHOOT);

const shown = (page) => page.textContent('#curName');
const text = (page, selector) => page.textContent(selector);
/** Base names in a sidebar list, in its order. */
const listed = (page, list) => page.evaluate((id) =>
  [...document.querySelectorAll(`#${id} .nm`)].map((el) => el.textContent.replace(/（.*$/, '')), list);

async function openFolder(page, total) {
  await page.click('#btnPickDir');
  await page.waitForFunction((n) => document.getElementById('statTotal').textContent === n, String(total));
}

/** Presses each key and checks the photo shown after it. */
async function pressAndSee(page, steps) {
  for (const [key, want] of steps) {
    await page.keyboard.press(key);
    assert.equal(await shown(page), want, `after ${key}`);
  }
}

/** Chooses an option of a select menu as the pointer and keyboard do: open it, step to the option, Enter. */
async function chooseInMenu(page, selector, value) {
  const [from, to] = await page.$eval(selector, (sel, v) =>
    [sel.selectedIndex, [...sel.options].findIndex((o) => o.value === v)], value);
  await page.click(selector);
  for (let i = from; i !== to; i += Math.sign(to - from)) await page.keyboard.press(to > from ? 'ArrowDown' : 'ArrowUp');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval(selector, (sel) => sel.value), value);
}

/** Nothing on screen now shows Japanese outside the names, clips its label or lies outside its room. */
async function checkScreen(page, where) {
  assert.deepEqual(await page.evaluate(screenFaults, { kept: KEPT }), { japanese: [], clipped: [], outside: [], covered: [] }, where);
}

/** The photo stage's share of the window. */
async function stageShare(page) {
  return page.evaluate(() => {
    const box = document.getElementById('stage').getBoundingClientRect();
    return (box.width * box.height) / (innerWidth * innerHeight);
  });
}

test('a culling session by keys and clicks, in English and German', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillSessionFolder(page);
    await openFolder(page, 104);
    assert.equal(await shown(page), 'IMG_0001.JPG');
    await pressAndSee(page, [['ArrowRight', PHOTOS[1]], [' ', PHOTOS[2]], ['PageDown', PHOTOS[12]], ['PageUp', PHOTOS[2]],
      ['End', PHOTOS[103]], ['ArrowRight', PHOTOS[0]], ['ArrowLeft', PHOTOS[103]], ['Home', PHOTOS[0]]]);
    // the key help's "10 forward / back" row names PageDown, the key that went forward, first
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('kbd')]
      .filter((k) => /^Page(Up|Down)$/.test(k.textContent) && !k.closest('button')).map((k) => k.textContent)),
    ['PageDown', 'PageUp']);

    // a choice in the filter menu, then the keys page again
    await chooseInMenu(page, '#filterSel', 'raw');
    assert.equal(await shown(page), 'IMG_0081.DNG');
    await pressAndSee(page, [['ArrowRight', 'IMG_0082.DNG']]);
    // the RAW-only DNG is shown at its embedded preview's size
    await page.waitForFunction(() => document.getElementById('exifOverlay').textContent.includes('1024 × 683 px'),
      null, { timeout: 20_000 });
    await chooseInMenu(page, '#filterSel', 'all');
    assert.equal(await shown(page), PHOTOS[0], 'another kind of photo starts at the first');
    await pressAndSee(page, [['ArrowRight', PHOTOS[1]]]);
    // the menu opened and left without a choice keeps the focus until the photo is clicked
    await page.click('#filterSel');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'filterSel');
    await page.click('#stage', { position: { x: 300, y: 200 } });
    await pressAndSee(page, [['PageDown', PHOTOS[11]], ['Home', PHOTOS[0]]]);
    assert.equal(await page.$eval('#filterSel', (sel) => sel.value), 'all', 'the keys went to the photos, not the menu');

    // keys behind the settings dialog and the change log act on nothing; Escape closes them
    for (const [opener, dialog] of [['#btnSettings', '#settingsModal'], ['#brandBadge', '#changelogModal']]) {
      await page.click(opener);
      await page.waitForSelector(dialog, { state: 'visible' });
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Delete');
      assert.equal(await shown(page), PHOTOS[0], `→ behind ${dialog}`);
      assert.equal(await text(page, '#delCount'), '', `Delete behind ${dialog}`);
      await page.keyboard.press('Escape');
      await page.waitForSelector(dialog, { state: 'hidden', timeout: 2000 });
    }

    // favourites, after a click on the photo: a JPEG, a portrait RAW pair, one under a Japanese name and a
    // JPEG by the button
    await page.click('#stage', { position: { x: 300, y: 200 } });
    await page.keyboard.press('Insert');
    await pressAndSee(page, [['PageDown', PHOTOS[10]], ['ArrowRight', PHOTOS[11]], ['ArrowRight', PHOTOS[12]]]);
    await page.keyboard.press('Enter');
    await pressAndSee(page, [['End', PHOTOS[103]], ['ArrowLeft', PHOTOS[102]], ['ArrowLeft', PHOTOS[101]]]);
    await page.keyboard.press('Insert');
    await pressAndSee(page, [['PageUp', PHOTOS[91]], ['PageUp', PHOTOS[81]], ['PageUp', PHOTOS[71]]]);
    await page.click('#btnPick');
    // five candidates, IMG_0043 to IMG_0047, two of them with their NEF, then IMG_0056 shown
    await pressAndSee(page, [['Home', PHOTOS[0]], ['PageDown', PHOTOS[10]], ['PageDown', PHOTOS[20]], ['PageDown', PHOTOS[30]],
      ['PageDown', PHOTOS[40]], ['ArrowRight', PHOTOS[41]], ['ArrowRight', PHOTOS[42]]]);
    for (let i = 0; i < 5; i++) await pressAndSee(page, [['Delete', PHOTOS[42 + i]], ['ArrowRight', PHOTOS[43 + i]]]);
    await pressAndSee(page, [['PageDown', PHOTOS[57]], ['ArrowLeft', PHOTOS[56]], ['ArrowLeft', PHOTOS[55]]]);
    assert.equal(await shown(page), 'IMG_0056.JPG');
    const favourites = ['IMG_0001', 'IMG_0013', '夏の旅_02', 'IMG_0072'];
    assert.deepEqual(await listed(page, 'pickedList'), favourites);
    assert.deepEqual(await listed(page, 'delList'), ['IMG_0043', 'IMG_0044', 'IMG_0045', 'IMG_0046', 'IMG_0047']);
    const listFile = hex('IMG_0001.JPG\r\nIMG_0013.JPG\tIMG_0013.NEF\r\n夏の旅_02.jpg\r\nIMG_0072.JPG');
    assert.equal(await waitForListFile(page, SHOOT, listFile), listFile);
    await checkScreen(page, 'English, select mode');
    assert.ok(await stageShare(page) >= 0.4, `the stage holds ${await stageShare(page)} of the window`);

    // deleting the five for good: the shown photo stays shown
    await page.click('#btnDelBulk');
    await page.waitForSelector('#delModal', { state: 'visible' });
    await checkScreen(page, 'English, deletion dialog');
    await page.click('#btnDelRun');
    await page.click('#btnDelRun');
    await page.waitForSelector('#delModal', { state: 'hidden' });
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '99');
    assert.equal(await shown(page), 'IMG_0056.JPG', 'the shown photo survived and stays shown');
    const gone = ['IMG_0043.JPG', 'IMG_0043.NEF', 'IMG_0044.JPG', 'IMG_0045.JPG', 'IMG_0046.JPG', 'IMG_0047.JPG', 'IMG_0047.NEF'];
    assert.deepEqual(await folderNames(page, SHOOT),
      [...Object.keys(FILES).filter((name) => !gone.includes(name)), 'kivrana-favorites.txt'].sort());
    await pressAndSee(page, [['ArrowLeft', 'IMG_0055.JPG'], ['PageUp', 'IMG_0040.JPG']]);

    // the shown photo and the one before it taken off the list: the next one is shown
    await pressAndSee(page, [['PageDown', 'IMG_0055.JPG']]);
    await page.keyboard.press('Delete');
    await pressAndSee(page, [['ArrowRight', 'IMG_0056.JPG']]);
    await page.keyboard.press('Delete');
    await page.click('#btnDelBulk');
    await page.click('#delModeList');
    await page.click('#btnDelRun');
    await page.waitForSelector('#delModal', { state: 'hidden' });
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '97');
    assert.equal(await shown(page), 'IMG_0057.JPG', 'the next photo after the removed shown one');

    // opening the folder again brings back both kinds of mark; a reload the favourites from the list file
    await pressAndSee(page, [['ArrowRight', 'IMG_0058.JPG']]);
    await page.keyboard.press('Delete');
    // a folder load lists the marks in the photos' order
    const favouritesInOrder = ['IMG_0001', 'IMG_0013', 'IMG_0072', '夏の旅_02'];
    await openFolder(page, 99);
    assert.deepEqual(await listed(page, 'pickedList'), favouritesInOrder);
    assert.deepEqual(await listed(page, 'delList'), ['IMG_0058']);
    await page.reload();
    await openFolder(page, 99);
    assert.deepEqual(await listed(page, 'pickedList'), favouritesInOrder);
    assert.deepEqual(await listed(page, 'delList'), []);
    await pressAndSee(page, [['PageDown', PHOTOS[10]], ['ArrowRight', PHOTOS[11]]]);
    await page.keyboard.press('Delete');

    // German, chosen in the settings, which Escape closes
    await page.click('#btnSettings');
    await page.selectOption('#setLangSel', 'de');
    await page.waitForFunction(() => document.documentElement.lang === 'de');
    await checkScreen(page, 'German, settings');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#settingsModal', { state: 'hidden', timeout: 2000 });
    await page.click('#btnViewFav');
    await page.click('#btnViewAll');
    await checkScreen(page, 'German, select mode');
    assert.ok(await stageShare(page) >= 0.4, `the stage holds ${await stageShare(page)} of the window`);
    await page.click('#btnDelBulk');
    await page.waitForSelector('#delModal', { state: 'visible' });
    await checkScreen(page, 'German, deletion dialog');
    await page.click('#btnDelCancel');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT), locale: 'en-US' });
});
