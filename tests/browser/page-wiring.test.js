'use strict';
// The wiring of the browser build as Chromium sees it: every button has a click handler of
// its own, the buttons keep the titles they are given, and no id the page looks up while it
// starts, shows photos and opens its dialogs is missing from the page.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');
const { RUNTIME_IDS } = require('../page/runtime-ids');

const TIMEOUT = 90_000;
const PHOTOS = ['FujiFilm_FinePixS5500.jpg', 'Canon_EOS_7D.jpg'].map((name) => path.join(FIXTURES, 'camera-jpeg', name));
const BUTTONS = 'button, [role="button"]';
// id -> why the browser build leaves it without a handler
const UNWIRED_HERE = {
  btnUpdate: 'its box stays hidden unless the host offers the updater, and the desktop start-up wires it then',
};

// id -> the title the button carries in the Japanese page at start
const TITLES = {
  brandBadge: '更新履歴を見る',
  btnUpdate: 'アップデートを確認',
  btnSettings: '設定（言語・文字サイズ・サイドバー項目など）',
  btnToView: '閲覧専用のビューモード（Kivrana Viewer）へ切り替えます（EXE版のみ）',
  btnTopCollapse: '上部バーを固定表示中（押すと自動で隠れるようになります）',
  btnBottomPin: '下部帯を固定表示中（押すと自動で隠れるようになります）',
  btnFilterClear: '絞り込みを解除',
  btnFilm: 'フィルムストリップ（下の写真一覧プレビュー）の表示／非表示を切り替えます',
  btnOverlay: 'EXIF表示切替 (I)',
  btnAf: 'ピント位置（AFポイント）マーク表示切替 (A)',
  btnLoupe: 'ピントチェック小窓（ピント位置を等倍表示）表示切替 (L)',
  btnFocusZoom: 'ピント位置へ等倍ズーム (Z)',
  btnCopyList: 'お気に入り一覧をコピー（ファイル名の一覧をクリップボードへコピーします）',
  btnDownloadList: '一覧を .txt で保存（開いているフォルダ直下の「kivrana-favorites.txt」へ保存します。書き込めない環境ではダウンロードになります）',
  btnImportList: '一覧 .txt から復元（お気に入り一覧のテキストファイルを選んで、お気に入りを付け直します）',
  btnCornerSelect: 'セレクトモードへ切り替え',
  btnCornerFolder: 'フォルダを開く',
  btnToSelect: 'セレクトモードへ切り替え',
  btnVAf: 'ピント位置マーク表示切替 (A)',
  btnVOverlay: 'EXIF表示切替 (I)',
  btnVFav: 'お気に入りの登録／解除 (Insert)',
  btnVDel: '削除候補の登録／解除 (Delete)',
  btnVFilm: 'フィルムストリップの表示切替',
  btnVPrevGroup: '前の連写グループの先頭へ (Shift+G)',
  btnVNextGroup: '次の連写グループの先頭へ (G)',
  btnVFeedback: '開発者へフィードバックを送ります（送信内容は事前に確認できます）',
  btnWinMin: '最小化',
  btnWinMax: '最大化／元のサイズに戻す',
  btnWinClose: '閉じる（削除候補が残っている場合は確認します）',
  btnPPrev: '前の写真 (←)',
  btnPNext: '次の写真 (→)',
  btnPZoomOut: '縮小',
  btnPFit: '全体表示／拡大の切替 (F)',
  btnPZoomIn: '拡大',
  btnPFocus: 'ピント位置へ等倍ズーム (Z)',
  btnPRotL: '左回転（表示を左へ90°回転）(Shift+R) ※ファイルは変更しません',
  btnPRotR: '右回転（表示を右へ90°回転）(R) ※ファイルは変更しません',
  btnPPin: 'コントロールバーをロック（常時表示）',
};

/** Every element looked up by an id the document lacks, recorded before the page's script runs. */
function recordMissedIds() {
  const missed = new Set();
  Object.defineProperty(window, '__missedIds', { value: missed });
  const lookup = Document.prototype.getElementById;
  Document.prototype.getElementById = function getElementById(id) {
    const el = lookup.call(this, id);
    if (!el) missed.add(String(id));
    return el;
  };
}

/** The buttons of the page without a click listener on the element itself, by id or markup. */
async function buttonsWithoutClick(page) {
  const cdp = await page.context().newCDPSession(page);
  const count = await page.evaluate((sel) => document.querySelectorAll(sel).length, BUTTONS);
  const bare = [];
  for (let i = 0; i < count; i++) {
    const { result } = await cdp.send('Runtime.evaluate', {
      expression: `document.querySelectorAll(${JSON.stringify(BUTTONS)})[${i}]`,
    });
    const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
    if (!listeners.some((l) => l.type === 'click')) {
      bare.push(await page.evaluate(([sel, n]) => {
        const el = document.querySelectorAll(sel)[n];
        return el.id ? `#${el.id}` : el.outerHTML.slice(0, 80);
      }, [BUTTONS, i]));
    }
  }
  await cdp.detach();
  return { count, bare: bare.filter((name) => !Object.hasOwn(UNWIRED_HERE, name.slice(1))) };
}

test('every button has a click handler, with photos shown too', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    const atStart = await buttonsWithoutClick(page);
    assert.ok(atStart.count > 60, `${atStart.count} buttons seen`);
    assert.deepEqual(atStart.bare, [], 'buttons without a click handler at start');

    await page.setInputFiles('#fileInputMulti', PHOTOS);
    await page.waitForFunction(() => document.querySelectorAll('#filmstrip .thumb').length === 2, null, { timeout: 20_000 });
    await page.click('#btnPick');
    await page.click('#btnNext');
    await page.click('#btnDelCand');
    await page.waitForFunction(() => document.querySelectorAll('#pickedList button, #delList button').length > 0);
    const withPhotos = await buttonsWithoutClick(page);
    assert.ok(withPhotos.count > atStart.count, 'the lists and groups bring buttons of their own');
    assert.deepEqual(withPhotos.bare, [], 'buttons without a click handler with photos shown');
    assert.deepEqual(info.errors, []);
  });
});

test('the buttons carry the titles they are given', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const titles = await page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
      const el = document.getElementById(id);
      return [id, el ? el.title : null];
    })), Object.keys(TITLES));
    assert.deepEqual(titles, TITLES);
  });
});

test('no id the page looks up is missing while it starts, shows photos and opens its dialogs', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await page.setInputFiles('#fileInputMulti', PHOTOS);
    await page.waitForFunction(() => document.querySelectorAll('#filmstrip .thumb').length === 2, null, { timeout: 20_000 });
    for (const id of ['btnOverlay', 'btnAf', 'btnLoupe', 'btnFocusZoom', 'btnRotR', 'btnFit', 'btnPick', 'btnNext2',
      'btnDelCand', 'btnFilm', 'btnFilm', 'btnOverlay', 'btnAf', 'btnLoupe']) {
      await page.click(`#${id}`);
    }
    for (const [open, modal, close] of [['btnBulkCopy', 'bulkModal', 'btnBulkCancel'],
      ['btnDelBulk', 'delModal', 'btnDelCancel'], ['btnFeedback', 'feedbackModal', 'btnFeedbackClose'],
      ['btnSettings', 'settingsModal', 'btnSettingsClose']]) {
      await page.click(`#${open}`);
      await page.waitForFunction((m) => !document.getElementById(m).hidden, modal);
      // clicked by script: this test is about the ids, not where the dialog's buttons sit
      await page.evaluate((id) => document.getElementById(id).click(), close);
      await page.waitForFunction((m) => document.getElementById(m).hidden, modal);
    }
    const missed = await page.evaluate(() => [...window.__missedIds]);
    // the sort controls are looked up once before they are made
    assert.deepEqual(missed.filter((id) => !RUNTIME_IDS.includes(id)), [], 'looked up but not in the page');
    assert.deepEqual(info.errors, []);
  }, { initScript: recordMissedIds });
});
