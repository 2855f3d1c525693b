'use strict';
// Opening real camera files in the browser build: the file input, the folder
// input, a drop, and a source without photos.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');

const TIMEOUT = 60_000;
const { FIXTURES } = require('../fixtures');
const REDUCED = path.join(FIXTURES, 'reduced');

// reduced/: 21 files, of which CanonRaw.crw is no photo kind; 16 photos after
// pairing: 11 JPEG only, FujiFilm/Nikon/Panasonic JPEG+RAW, CanonRaw (CR2+CR3) and DNG RAW only.
const REDUCED_FILES = fs.readdirSync(REDUCED).map((name) => path.join(REDUCED, name));

function readView(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      counter: text('counter'),
      total: text('statTotal'),
      raw: text('statRaw'),
      folder: text('folderName'),
      toast: text('toast'),
      options: [...document.getElementById('filterSel').options].map((o) => o.textContent),
      empty: getComputedStyle(document.getElementById('emptyState')).display !== 'none',
    };
  });
}

test('the file input pairs real camera files into photos with their counts', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', REDUCED_FILES);
    await page.waitForFunction(() => document.getElementById('statTotal').textContent !== '0');
    const view = await readView(page);
    assert.deepEqual(view, {
      counter: '1/ 16 枚',
      total: '16',
      raw: '5',
      folder: 'Canon.jpg',
      toast: '16枚を開きました（最初の数枚から使えます。残りは裏で読み込みます）',
      options: ['すべて（16）', 'JPGのみ（11）', 'JPG+RAW（3）', 'RAWのみ（2）'],
      empty: false,
    });
    assert.equal(await page.inputValue('#fileInputMulti'), '', 'the input is cleared for the next choice');

    await page.selectOption('#filterSel', 'raw');
    assert.equal((await readView(page)).counter, '3/ 16 枚', 'the first RAW-only photo, CanonRaw, is 3rd by name');
    assert.equal(await page.isVisible('#btnFilterClear'), true);
    await page.click('#btnFilterClear');
    assert.equal(await page.inputValue('#filterSel'), 'all');
    assert.equal(await page.isVisible('#btnFilterClear'), false);
    assert.deepEqual(info.errors, []);
  });
});

test('the sort controls sit after the filter and keep their choice in the settings', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const order = await page.evaluate(() => {
      const sel = document.getElementById('filterSel');
      return [sel.nextElementSibling, sel.nextElementSibling.nextElementSibling,
        sel.nextElementSibling.nextElementSibling.nextElementSibling].map((el) => el.id);
    });
    assert.deepEqual(order, ['btnFilterClear', 'sortSel', 'btnSortDir']);
    assert.equal(await page.textContent('#btnSortDir'), '昇順 ↑');
    await page.selectOption('#sortSel', 'date');
    await page.click('#btnSortDir');
    assert.equal(await page.textContent('#btnSortDir'), '降順 ↓');
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('kv_settings_v1')));
    assert.deepEqual([saved.sortKey, saved.sortDir], ['date', 'desc']);
    await page.reload();
    assert.deepEqual([await page.inputValue('#sortSel'), await page.textContent('#btnSortDir')], ['date', '降順 ↓']);
  });
});

test('dropping files opens them; the drop zone lights while a drag is over the page', { timeout: TIMEOUT }, async () => {
  const files = ['Nikon.jpg', 'Nikon.nef', 'Panasonic.jpg', 'Panasonic.rw2'].map((name) => path.join(REDUCED, name))
    .concat([path.join(FIXTURES, 'camera-jpeg', 'Sony_DSC-H9.jpg'), path.join(FIXTURES, 'raw', 'Canon-R6-pruned.CR3')]);
  const payload = files.map((file) => ({ name: path.basename(file), data: fs.readFileSync(file).toString('base64') }));
  await withBrowserBuild(async (page, info) => {
    const over = await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const { name, data } of list) {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], name));
      }
      const zone = document.getElementById('dropzone');
      zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const lit = zone.classList.contains('over');
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return { lit, after: zone.classList.contains('over') };
    }, payload);
    assert.deepEqual(over, { lit: true, after: false });
    await page.waitForFunction(() => document.getElementById('statTotal').textContent !== '0');
    const view = await readView(page);
    assert.deepEqual([view.counter, view.total, view.raw, view.folder], ['1/ 4 枚', '4', '3', 'Canon-R6-pruned.CR3']);
    assert.deepEqual(view.options, ['すべて（4）', 'JPGのみ（1）', 'JPG+RAW（2）', 'RAWのみ（1）']);
    assert.deepEqual(info.errors, []);
  });
});

test('the folder input reads only the chosen folder, not its sub-folders', { timeout: TIMEOUT }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-open-'));
  const folder = path.join(dir, 'Trip');
  fs.mkdirSync(path.join(folder, 'セレクト'), { recursive: true });
  for (const name of ['Nikon.jpg', 'Nikon.nef', 'Sony.jpg']) fs.copyFileSync(path.join(REDUCED, name), path.join(folder, name));
  fs.copyFileSync(path.join(REDUCED, 'Nikon.jpg'), path.join(folder, 'セレクト', 'Nikon.jpg'));
  fs.copyFileSync(path.join(REDUCED, 'Olympus.jpg'), path.join(folder, 'セレクト', 'Olympus.jpg'));
  try {
    await withBrowserBuild(async (page) => {
      await page.setInputFiles('#fileInput', folder);
      await page.waitForFunction(() => document.getElementById('statTotal').textContent !== '0');
      const view = await readView(page);
      assert.deepEqual([view.total, view.raw, view.folder], ['2', '1', 'Nikon.jpg']);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a source without photos shows the empty state after a folder of photos', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    await page.setInputFiles('#fileInputMulti', REDUCED_FILES.slice(0, 3));
    await page.waitForFunction(() => document.getElementById('statTotal').textContent !== '0');
    await page.setInputFiles('#fileInputMulti', [path.join(FIXTURES, 'MANIFEST.md'), path.join(REDUCED, 'CanonRaw.crw')]);
    await page.waitForFunction(() => document.getElementById('statTotal').textContent === '0');
    const view = await readView(page);
    assert.deepEqual(view, {
      counter: '–/ – 枚',
      total: '0',
      raw: '0',
      folder: '選択したファイル（0枚）',
      toast: 'JPG／RAWの写真が見つかりませんでした',
      options: ['すべて', 'JPGのみ', 'JPG+RAW', 'RAWのみ'],
      empty: true,
    });
    assert.equal(await page.getAttribute('#toast', 'class'), 'toast show err');
    assert.equal(await page.isHidden('#stage'), true);
  });
});
