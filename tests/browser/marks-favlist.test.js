'use strict';
// Marks in the browser build: the buttons mark and list photos, the favourites
// view narrows the list, and in a folder opened for writing (an origin-private
// folder handed out by the folder picker) the list file is written with its
// exact bytes and restores the marks when the folder is opened again.
const test = require('node:test');
const assert = require('node:assert/strict');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, fillFolder, listFileHex, waitForListFile, hex, CAMERA_FOLDER } = require('./private-folder');

const TIMEOUT = 60_000;

const SHOOT = 'shoot';

function readMarks(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const names = (id) => [...document.querySelectorAll(`#${id} .name`)].map((el) => el.textContent);
    return { fav: text('favCount'), del: text('delCount'), picked: names('pickedList'), cands: names('delList') };
  });
}

async function openFolder(page) {
  await page.click('#btnPickDir');
  await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
}

test('the buttons mark photos; the lists, counters and the favourites view follow', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, CAMERA_FOLDER);
    await openFolder(page);
    assert.deepEqual(await readMarks(page), { fav: '（0）', del: '', picked: [], cands: [] });

    await page.click('#btnPick');
    assert.equal(await page.textContent('#toast'), '★ お気に入りに登録しました：DNG');
    await page.click('#btnNext2');
    await page.click('#btnDelCand');
    await page.click('#btnPick');
    assert.deepEqual(await readMarks(page),
      { fav: '（2）', del: '（1件）', picked: ['DNG（RAWのみ）', 'Nikon（JPG+RAW）'], cands: ['Nikon（JPG+RAW）'] });

    await page.click('#btnViewFav');
    assert.equal(await page.textContent('#toast'), '★ お気に入りのみ表示（🔍 ピントチェック小窓 ON）');
    assert.equal(await page.getAttribute('#btnViewFav', 'class'), 'active');
    await page.click('#btnPick');
    assert.deepEqual((await readMarks(page)).picked, ['DNG（RAWのみ）'], 'un-marked in the favourites view');
    await page.click('#pickedList button');
    assert.deepEqual((await readMarks(page)).picked, []);
    await page.click('#btnViewAll');
    assert.equal(await page.textContent('#statTotal'), '3');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});

test('a folder opened for writing gets the list file with its exact bytes and restores from it', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, CAMERA_FOLDER);
    await openFolder(page);
    await page.click('#btnPick');
    await page.click('#btnNext2');
    await page.click('#btnNext2');
    await page.click('#btnPick');
    await page.click('#btnPrev2');
    await page.click('#btnPick');
    const expected = hex('DNG.dng\r\n夏 の旅.jpg\r\nNikon.jpg\tNikon.nef');
    assert.equal(await waitForListFile(page, SHOOT, expected), expected);

    // A new page knows no marks: they come back from the file.
    await page.reload({ waitUntil: 'load' });
    await openFolder(page);
    assert.deepEqual((await readMarks(page)).picked, ['DNG（RAWのみ）', 'Nikon（JPG+RAW）', '夏 の旅（JPG）'],
      'in photo-list order');
    assert.equal(await listFileHex(page, SHOOT), expected, 'opening never rewrites the file');

    // Un-marking every favourite leaves an empty file, not a missing one.
    for (let i = 0; i < 3; i += 1) await page.click('#pickedList button');
    assert.equal(await waitForListFile(page, SHOOT, ''), '');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});
