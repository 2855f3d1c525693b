'use strict';
// The bulk copy in the browser build: into a subfolder of a folder opened for
// writing (an origin-private folder handed out by the folder picker), and,
// for photos opened as files, the name list and the copy batch as downloads.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { withBrowserBuild } = require('./chromium');
const { pickerOver, fillFolder, CAMERA_FOLDER } = require('./private-folder');

const TIMEOUT = 60_000;

const SHOOT = 'shoot';

/** Names and sizes of the files in a subfolder of the origin-private folder, or null when it is missing. */
function subfolderFiles(page, folder, sub) {
  return page.evaluate(async ([name, subName]) => {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    let dir;
    try {
      dir = await root.getDirectoryHandle(subName);
    } catch (_) {
      return null;
    }
    const files = {};
    for await (const child of dir.values()) files[child.name] = child.kind === 'file' ? (await child.getFile()).size : 'dir';
    return files;
  }, [folder, sub]);
}

const sizeOf = (name) => fs.statSync(CAMERA_FOLDER[name]).size;

test('a direct copy into a subfolder of the opened folder replaces what is there', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await fillFolder(page, SHOOT, CAMERA_FOLDER);
    await page.evaluate(async (name) => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
      const sub = await root.getDirectoryHandle('セレクト', { create: true });
      const stream = await (await sub.getFileHandle('Nikon.jpg', { create: true })).createWritable();
      await stream.write('an older file of the same name');
      await stream.close();
    }, SHOOT);
    await page.click('#btnPickDir');
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
    assert.equal(await page.isHidden('#copyNotice'), true);
    await page.click('#btnPick');
    await page.click('#btnNext2');
    await page.click('#btnPick');

    await page.click('#btnBulkCopy');
    assert.equal(await page.isHidden('#btnBulkBatch'), true);
    assert.equal(await page.textContent('#btnBulkRun'), 'コピーする');
    await page.click('#btnBulkRun');
    await page.waitForSelector('#bulkModal', { state: 'hidden' });
    assert.equal(await page.textContent('#toast'), '📦 2枚・3ファイルを「セレクト」へコピーしました');
    assert.deepEqual(await subfolderFiles(page, SHOOT, 'セレクト'),
      { 'DNG.dng': sizeOf('DNG.dng'), 'Nikon.jpg': sizeOf('Nikon.jpg'), 'Nikon.nef': sizeOf('Nikon.nef') });

    // A nested name: the folder handle refuses it, nothing is copied.
    await page.click('#btnBulkCopy');
    await page.fill('#bulkFolderInput', 'a/b');
    await page.click('#btnBulkRun');
    await page.waitForFunction(() => document.getElementById('bulkResult').textContent.startsWith('コピーに失敗しました。'));
    assert.equal(await page.isVisible('#bulkModal'), true);
    assert.equal(await page.isEnabled('#btnBulkRun'), true);
    assert.deepEqual(info.errors, []);
  }, { initScript: pickerOver(SHOOT) });
});

test('photos opened as files: the name list and the copy batch are downloads', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', Object.values(CAMERA_FOLDER).map((file, i) => ({
      name: Object.keys(CAMERA_FOLDER)[i], mimeType: 'application/octet-stream', buffer: fs.readFileSync(file),
    })));
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
    assert.equal(await page.isVisible('#copyNotice'), true);
    await page.click('#btnPick');
    await page.click('#btnNext2');
    await page.click('#btnPick');

    await page.click('#btnBulkCopy');
    assert.equal(await page.isVisible('#bulkNotice'), true);
    await page.click('#bulkTypeRaw');
    await page.fill('#bulkFolderInput', '  best & 100%  ');
    const [batch] = await Promise.all([page.waitForEvent('download'), page.click('#btnBulkBatch')]);
    assert.equal(batch.suggestedFilename(), 'kivrana-favorites-copy.bat');
    const text = fs.readFileSync(await batch.path(), 'utf8');
    assert.match(text, /^@echo off\r\nchcp 65001 >nul\r\n/);
    assert.ok(text.includes('set "DEST=%~dp0best & 100%%"\r\n'));
    assert.ok(text.includes('copy /Y "%~dp0DNG.dng" "%DEST%\\DNG.dng"'));
    assert.ok(text.includes('copy /Y "%~dp0Nikon.nef" "%DEST%\\Nikon.nef"'));
    assert.ok(!text.includes('Nikon.jpg'), 'only the chosen kind');
    assert.ok(text.includes('「best ^& 100%%」へコピーしました'));

    const [list] = await Promise.all([page.waitForEvent('download'), page.click('#btnBulkRun')]);
    assert.equal(list.suggestedFilename(), 'kivrana-favorites.txt');
    assert.equal(fs.readFileSync(await list.path(), 'utf8'), 'DNG.dng\r\nNikon.nef');
    assert.equal(await page.isHidden('#bulkModal'), true);
    assert.deepEqual(info.errors, []);
  });
});
