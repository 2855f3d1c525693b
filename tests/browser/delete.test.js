'use strict';
// Deleting candidates in the browser build: for good from a folder opened for
// writing (an origin-private folder handed out by the folder picker), and,
// for photos opened as files, the recycle-bin batch as a download.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, fillFolder, CAMERA_FOLDER } = require('./private-folder');

const TIMEOUT = 60_000;
const SHOOT = 'shoot-delete';

/** The names in the origin-private folder. */
function folderNames(page, folder) {
  return page.evaluate(async (name) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    const names = [];
    for await (const child of dir.values()) names.push(child.name);
    return names.sort();
  }, folder);
}

/** Marks the first and second photo of the list as candidates. */
async function markFirstTwo(page) {
  await page.click('#btnDelCand');
  await page.click('#btnNext2');
  await page.click('#btnDelCand');
  await page.waitForFunction(() => document.getElementById('delCount').textContent === '（2件）');
}

test('candidates are deleted for good from the opened folder after the second click', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, CAMERA_FOLDER);
    await page.click('#btnPickDir');
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
    await markFirstTwo(page);

    await page.click('#btnDelBulk');
    assert.equal(await page.textContent('#delCountText'), '削除候補 2 件（対象ファイルは合計 3 個）です。処理方法を選んでください。');
    assert.equal(await page.isHidden('#btnDelBatch'), true);
    await page.click('#btnDelRun');
    assert.equal(await page.textContent('#btnDelRun'), '完全に削除する');
    assert.equal(await page.isVisible('#delWarn'), true);
    assert.equal((await folderNames(page, SHOOT)).length, 4, 'the first click deletes nothing');
    await page.click('#btnDelRun');
    await page.waitForSelector('#delModal', { state: 'hidden' });
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '1');
    assert.equal(await page.textContent('#toast'), '🗑 2件（3ファイル）を完全に削除しました');
    assert.deepEqual(await folderNames(page, SHOOT), ['夏 の旅.jpg']);
    assert.equal(await page.textContent('#delCount'), '');
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});

test('photos opened as files: the recycle-bin batch of the candidates is a download', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', Object.entries(CAMERA_FOLDER).map(([name, file]) => ({
      name, mimeType: 'application/octet-stream', buffer: fs.readFileSync(file),
    })));
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
    await markFirstTwo(page);

    await page.click('#btnDelBulk');
    await page.waitForSelector('#delModal', { state: 'visible' });
    assert.equal(await page.isDisabled('#delModeDelete'), true);
    assert.equal(await page.isVisible('#delModeNote'), true);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btnDelBatch')]);
    assert.equal(download.suggestedFilename(), 'kivrana-delete-to-trash.bat');
    const text = fs.readFileSync(await download.path(), 'utf8');
    assert.match(text, /^@echo off\r\nchcp 65001 >nul\r\nsetlocal DisableDelayedExpansion\r\n/);
    const paths = [...text.matchAll(/^set "KIVRANA_TRASH_PATH=%~dp0(.*)"\r$/gm)].map((m) => m[1]);
    assert.deepEqual(paths, ['DNG.dng', 'Nikon.jpg', 'Nikon.nef'], 'candidate order, JPEG first');
    assert.match(text, /対象は写真 2 件・ファイル 3 個です。/);
    assert.match(await page.textContent('#delResult'), /^「kivrana-delete-to-trash\.bat」を書き出しました。/);
    assert.equal(await page.isVisible('#delModal'), true, 'the dialog stays open');

    // The list way keeps the files and takes the photos off the list.
    await page.click('#btnDelRun');
    await page.waitForSelector('#delModal', { state: 'hidden' });
    assert.equal(await page.textContent('#toast'), 'リストから 2 件を外しました（ファイルは残っています）');
    assert.equal(await page.textContent('#statTotal'), '1');
    assert.deepEqual(info.errors, []);
  });
});
