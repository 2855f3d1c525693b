// The bulk copy: every favourite's files of the chosen kind go flat into a
// subfolder of the opened folder. Where the folder cannot be
// written the dialog offers the file names as a list instead. A copy fixes its
// files and destination when it starts, so neither a reopened dialog nor
// another opening changes what it copies.

import { $, click, setText } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { named, showPieces, toast } from '../i18n/toast.js';
import { itemByKey } from '../library/records.js';
import { exportCopyBatch, handOut } from './batch-files.js';
import { DIALOG_NOTICE_TEXTS, copySituation } from './copy-notice.js';
import {
  DEFAULT_SUBFOLDER, bulkFilesFor, bulkType, bulkTypeLabel, lastBulkFolder, noFilesOfKindText, setBulkType,
  subfolderParts, subfolderRefusedText, takeSubfolderName,
} from './copy-plan.js';
import { FAV_LIST_NAME } from './list-file.js';
import { resetProgress, setProgress } from './progress.js';
import { picked } from './sets.js';
import { openedFolder } from '../library/opened-source.js';

/** @typedef {import('./copy-plan.js').BulkFile} BulkFile */
/** @typedef {{photos: number, files: number, skipped: number, failed: number, total: number}} CopyCount */

const CLOSE_AFTER_COPY_MS = 900;
const BULK_TYPE_BUTTONS = { jpg: 'bulkTypeJpg', raw: 'bulkTypeRaw', both: 'bulkTypeBoth' };
const COPY_FAILED_TEXT = 'コピーに失敗しました。フォルダの書き込み許可を確認してください（ブラウザ側で書き込みが制限されている場合は、PC の Chrome / Edge で開くとコピーできます）。';
const LINE_BREAK_RE = /[\r\n]/;

let copyRunning = false;

export function syncBulkType() {
  for (const [type, id] of Object.entries(BULK_TYPE_BUTTONS)) {
    const button = $(id);
    if (button) button.classList.toggle('active', type === bulkType);
  }
}

function setRunButton(label, enabled) {
  const button = /** @type {HTMLButtonElement|null} */ ($('btnBulkRun'));
  if (!button) return;
  button.textContent = label;
  button.disabled = !enabled;
}

/** Prepares and shows the dialog; while a copy runs it shows that copy as it stands. */
export function openBulkDialog() {
  const modal = $('bulkModal');
  if (copyRunning) {
    if (modal) modal.hidden = false;
    return;
  }
  resetProgress('bulk');
  if (!picked.size) {
    toast('お気に入りがまだありません。Insertで登録してください', true);
    return;
  }
  setBulkType('both');
  syncBulkType();
  const input = /** @type {HTMLInputElement|null} */ ($('bulkFolderInput'));
  if (input) input.value = lastBulkFolder || DEFAULT_SUBFOLDER;
  setText('bulkCount', `お気に入り ${picked.size} 件を、元のフォルダ内のサブフォルダへコピーします（元ファイルは残ります）。`);
  setText('bulkResult', '');
  const situation = copySituation();
  const batch = $('btnBulkBatch');
  if (batch) batch.hidden = situation !== 'read-only' && situation !== 'no-handle';
  const notice = $('bulkNotice');
  if (notice) {
    notice.hidden = situation === 'direct';
    if (situation !== 'direct') notice.textContent = DIALOG_NOTICE_TEXTS[situation];
  }
  setRunButton(situation === 'direct' ? 'コピーする' : '一覧を書き出す', true);
  if (modal) modal.hidden = false;
}

/** Hides the dialog; a copy that is running goes on. */
export function closeBulkDialog() {
  const modal = $('bulkModal');
  if (modal) modal.hidden = true;
}

/** Each favourite's files of the kind, in favourite order; keys without a loaded photo drop out. */
function favouriteFiles() {
  /** @type {BulkFile[][]} */
  const photos = [];
  for (const key of picked.keys()) {
    const it = itemByKey(key);
    if (it) photos.push(bulkFilesFor(it));
  }
  return photos;
}

/** The dialog's main button: a direct copy, or the name list where copying is impossible. */
export async function runBulkCopy() {
  if (copyRunning) return;
  const name = takeSubfolderName();
  const direct = copySituation() === 'direct';
  if (direct && !subfolderParts(name)) {
    setText('bulkResult', subfolderRefusedText(name));
    return;
  }
  logOp(`お気に入り一括コピー開始：${picked.size}件（${bulkTypeLabel()}）`);
  if (!direct) await exportNameList();
  else await copyIntoSubfolder(name);
}

/** @param {number} count */
const lineBreakLeftOutText = (count) => (count ? `（改行を含む名前の ${count} ファイルは、一覧に入れられないため除いています）` : '');

/** One name a line: a name holding a line break would read back as two, so it is left out and counted. */
async function exportNameList() {
  const all = favouriteFiles().flat().map((f) => f.name);
  const names = all.filter((name) => !LINE_BREAK_RE.test(name));
  const leftOut = lineBreakLeftOutText(all.length - names.length);
  if (!names.length) {
    logOp('お気に入り一括コピー完了：対象ファイルなし');
    setText('bulkResult', noFilesOfKindText() + leftOut);
    return;
  }
  if (!(await handOut(FAV_LIST_NAME, names.join('\r\n')))) return;
  logOp(`お気に入り一括コピー完了：一覧書き出し ${names.length}件`);
  closeBulkDialog();
  toast(`この環境では直接コピーできないため、ファイル名一覧（${names.length}件）を書き出しました${leftOut}`);
}

/** @param {number} total */
function startCopying(total) {
  copyRunning = true;
  setRunButton('コピー中…', false);
  setProgress('bulk', 0, total, 'コピーを開始します…');
}

function stopCopying() {
  copyRunning = false;
  setRunButton('コピーする', true);
}

/**
 * Copies file by file, each awaited before the next; a failed file is counted and the next goes on.
 * @param {BulkFile[][]} photos
 * @param {(file: BulkFile) => Promise<unknown>} copyOne
 * @returns {Promise<CopyCount>}
 */
async function copyEach(photos, copyOne) {
  const count = { photos: 0, files: 0, skipped: 0, failed: 0, total: photos.flat().length };
  let done = 0;
  for (const files of photos) {
    if (!files.length) {
      count.skipped += 1;
      continue;
    }
    let whole = true;
    for (const file of files) {
      try {
        await copyOne(file);
        count.files += 1;
      } catch (_) {
        count.failed += 1;
        whole = false;
      }
      done += 1;
      setProgress('bulk', done, count.total, file.name);
    }
    if (whole) count.photos += 1;
  }
  return count;
}

/**
 * The result of a finished copy: in the dialog and, once it has closed itself, as a toast.
 * @param {CopyCount} count @param {string} name @param {string} label the kind's label at the start
 */
function reportCopy(count, name, label) {
  stopCopying();
  const { photos, files, skipped, failed, total } = count;
  if (!photos && !failed) {
    logOp('お気に入り一括コピー完了：対象ファイルなし');
    setProgress('bulk', total, total, '完了：対象ファイルがありませんでした');
    toast(`選んだ種類（${label}）のファイルがお気に入りにありませんでした`, true);
    return;
  }
  logOp(`お気に入り一括コピー完了：${photos}枚・${files}ファイル${failed ? `／失敗 ${failed}ファイル` : ''}`);
  // the folder name is shown as it stands in every language
  const message = [`📦 ${photos}枚・${files}ファイルを「`, named(name), '」へコピーしました'
    + (skipped ? `（選んだ種類のファイルがない ${skipped} 件は対象外）` : '')
    + (failed ? `／ ${failed} ファイル失敗` : '')];
  setProgress('bulk', total, total, `完了：${photos}枚・${files}ファイル`);
  const result = $('bulkResult');
  if (result) showPieces(result, message);
  setTimeout(() => {
    closeBulkDialog();
    toast(message);
  }, CLOSE_AFTER_COPY_MS);
}

/**
 * Copies into the subfolder of the opened folder. The host makes nested levels
 * as needed; the browser's folder handle takes one level and refuses others.
 * @param {string} name the subfolder name
 */
async function copyIntoSubfolder(name) {
  const parts = subfolderParts(name);
  if (!parts) {
    setText('bulkResult', subfolderRefusedText(name));
    return;
  }
  const folder = openedFolder;
  const label = bulkTypeLabel();
  const photos = favouriteFiles();
  startCopying(photos.flat().length);
  let dest;
  try {
    dest = await folder.makeFolder(parts);
  } catch (_) {
    logOp('お気に入り一括コピー失敗');
    setText('bulkResult', COPY_FAILED_TEXT);
    stopCopying();
    return;
  }
  const count = await copyEach(photos, (f) => dest.copy(f, f.name));
  reportCopy(count, name, label);
}

export function wireBulkCopy() {
  click('btnBulkCopy', openBulkDialog);
  click('btnBulkCancel', closeBulkDialog);
  click('btnBulkRun', runBulkCopy);
  click('btnBulkBatch', exportCopyBatch);
  const modal = $('bulkModal');
  if (modal) modal.addEventListener('click', (event) => { if (event.target === modal) closeBulkDialog(); });
  for (const [type, id] of Object.entries(BULK_TYPE_BUTTONS)) {
    click(id, () => {
      setBulkType(type);
      syncBulkType();
    });
  }
}
