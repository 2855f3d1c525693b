// The deletion dialog: the candidates' files deleted for good (two clicks), or
// the photos only taken off the list. A deletion fixes its photos when it
// starts; one that ends after another opening purges nothing from the new list.

import { $, click, setText } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { itemByKey } from '../library/records.js';
import { exportDeleteBatch } from './batch-files.js';
import { deleteItemFiles } from './delete-files.js';
import { resetProgress, setProgress } from './progress.js';
import { purgeItems } from './purge.js';
import { afterDelChange, delCand } from './sets.js';
import { desktopLoadToken, openedFolder } from '../library/opened-source.js';

const CLOSE_AFTER_DELETE_MS = 800;
const WAY_BUTTONS = { delete: 'delModeDelete', list: 'delModeList' };
const NOTE_TEXTS = {
  'desktop-files': 'ファイルから開いた写真は、実ファイルを削除できません（フォルダの情報がありません）。「リストからだけ外す」のみ実行できます。ファイル削除には「📁 フォルダを開く」でフォルダを開いてください。',
  'read-only': 'このブラウザではフォルダへの書き込みが制限されているため（読み取り専用）、実際のファイル削除は選べません。「リストからだけ外す」か、「🪟 バッチファイルを書き出す」（対象をごみ箱へ移動するバッチ。写真フォルダに置いてダブルクリックで実行）を選べます。ファイル削除には PC の Chrome / Edge でこのページを開いてフォルダを選んでください。',
  'no-handle': 'ファイル選択やドロップで開いた写真は、ブラウザから実ファイルを削除できません（フォルダの書き込み権限がありません）。「リストからだけ外す」か、「🪟 バッチファイルを書き出す」（対象をごみ箱へ移動するバッチ。写真フォルダに置いてダブルクリックで実行）を選べます。ファイル削除には「📁 フォルダを開く」（Chrome / Edge）でフォルダを開いてください。',
};

/** @type {'delete'|'list'} */ export let delMode = 'list';
export let delConfirm = false;
/** From the start of a deletion until its photos are off the list. */
let deleting = false;

/** The opened folder may be changed: a folder handle opened for writing, or a folder path in the desktop build. */
export function delCanDeleteFiles() {
  return openedFolder.writable;
}

/** The number of files of the candidates that are loaded: a JPEG and each RAW file. */
function candidateFileCount() {
  let files = 0;
  for (const key of delCand.keys()) {
    const it = itemByKey(key);
    if (it) files += (it.jpg ? 1 : 0) + it.raws.length;
  }
  return files;
}

function runButton() {
  return /** @type {HTMLButtonElement|null} */ ($('btnDelRun'));
}

export function syncDelDialog() {
  const n = delCand.size;
  const files = candidateFileCount();
  const canDelete = delCanDeleteFiles();
  if (!canDelete && delMode === 'delete') delMode = 'list';
  setText('delCountText', `削除候補 ${n} 件（対象ファイルは合計 ${files} 個）です。処理方法を選んでください。`);
  for (const [mode, id] of Object.entries(WAY_BUTTONS)) {
    const button = $(id);
    if (button) button.classList.toggle('active', mode === delMode);
  }
  const deleteWay = /** @type {HTMLButtonElement|null} */ ($('delModeDelete'));
  if (deleteWay) deleteWay.disabled = !canDelete;
  const batch = $('btnDelBatch');
  const limit = openedFolder.limit;
  // The batch stands in only where the browser may not change the folder.
  if (batch) batch.hidden = limit !== 'read-only' && limit !== 'no-handle';
  const note = $('delModeNote');
  if (note) {
    note.hidden = !limit;
    if (limit) note.textContent = NOTE_TEXTS[limit];
  }
  const warn = $('delWarn');
  const warning = delMode === 'delete' && delConfirm;
  if (warn) {
    warn.hidden = !warning;
    warn.textContent = warning ? `⚠ 本当に削除しますか？ ${n} 件（ファイル ${files} 個）はゴミ箱に入らず完全に削除されます。元に戻せません。` : '';
  }
  const run = runButton();
  if (run) {
    run.textContent = delMode === 'list' ? 'リストから外す' : warning ? '完全に削除する' : '削除する';
    run.className = warning ? 'danger' : 'primary';
  }
  setText('delResult', '');
}

/** Prepares and shows the dialog; while a deletion runs it shows that deletion as it stands. */
export function openDelDialog() {
  const modal = $('delModal');
  if (deleting) {
    if (modal) modal.hidden = false;
    return;
  }
  resetProgress('del');
  if (!delCand.size) {
    toast('削除候補がまだありません。写真を表示して Delete を押してください', true);
    return;
  }
  delMode = delCanDeleteFiles() ? 'delete' : 'list';
  delConfirm = false;
  syncDelDialog();
  if (modal) modal.hidden = false;
}

/** Hides the dialog and drops a pending final warning; a running deletion goes on. */
export function closeDelDialog() {
  const modal = $('delModal');
  if (modal) modal.hidden = true;
  delConfirm = false;
}

/** @param {'delete'|'list'} mode */
function chooseWay(mode) {
  if (deleting) return;
  delMode = mode;
  delConfirm = false;
  syncDelDialog();
}

/** The dialog's main button. */
export async function runDelProcess() {
  if (deleting) return;
  const keys = [...delCand.keys()];
  if (!keys.length) {
    closeDelDialog();
    return;
  }
  if (delMode === 'list') {
    logOp(`削除候補一括処理：リストから外す ${keys.length}件`);
    purgeItems(keys);
    closeDelDialog();
    toast(`リストから ${keys.length} 件を外しました（ファイルは残っています）`);
    return;
  }
  if (!delCanDeleteFiles()) {
    chooseWay('list');
    return;
  }
  if (!delConfirm) {
    delConfirm = true;
    syncDelDialog();
    return;
  }
  await deleteCandidates(keys);
}

function disableRun(on) {
  const run = runButton();
  if (!run) return;
  run.disabled = on;
  if (on) run.textContent = '削除中…';
}

/** Deletes the photos of keys file by file, then takes the wholly deleted ones off the list. @param {string[]} keys */
async function deleteCandidates(keys) {
  const n = keys.length;
  const token = desktopLoadToken;
  const photos = keys.map(itemByKey);
  logOp(`削除候補一括処理開始：実ファイル削除 ${n}件`);
  deleting = true;
  disableRun(true);
  setProgress('del', 0, n, '削除を開始します…');
  let files = 0;
  let failed = 0;
  /** @type {string[]} */ const removed = [];
  for (const [i, it] of photos.entries()) {
    if (!it) continue;
    const count = await deleteItemFiles(it);
    files += count.ok;
    failed += count.fail;
    if (!count.fail) removed.push(it.key);
    setProgress('del', i + 1, n, it.displayName);
  }
  disableRun(false);
  setProgress('del', n, n, `完了：${removed.length}件・${files}ファイル`);
  await new Promise((resolve) => { setTimeout(resolve, CLOSE_AFTER_DELETE_MS); });
  closeDelDialog();
  // Another opening meanwhile: its photos are not these.
  if (token === desktopLoadToken) {
    if (removed.length) purgeItems(removed);
    else afterDelChange();
  }
  deleting = false;
  logOp(`削除候補一括処理完了：削除 ${removed.length}件・${files}ファイル${failed ? `／失敗 ${failed}ファイル` : ''}`);
  toast(`🗑 ${removed.length}件（${files}ファイル）を完全に削除しました`
    + (failed ? `／ ${failed}ファイルは削除できませんでした（候補に残しています）` : ''), failed > 0);
}

export function wireDeleteDialog() {
  click('btnDelBulk', openDelDialog);
  click('btnDelCancel', closeDelDialog);
  click('btnDelRun', runDelProcess);
  click('btnDelBatch', exportDeleteBatch);
  const modal = $('delModal');
  if (modal) modal.addEventListener('click', (event) => { if (event.target === modal) closeDelDialog(); });
  for (const [mode, id] of Object.entries(WAY_BUTTONS)) click(id, () => chooseWay(/** @type {'delete'|'list'} */ (mode)));
}
