// The batch files offered as downloads where the page cannot write the folder:
// the copy of the favourites and the move of the deletion candidates to the
// recycle bin. They are never written into a folder. Names the interpreter
// cannot take as data are left out and counted, and so are names holding a
// "\" of their own: the interpreter would take it for a folder separator.

import { setText } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { itemByKey } from '../library/records.js';
import {
  COPY_BATCH_NAME, DELETE_BATCH_NAME, batchSafeName, buildCopyBatch, buildDeleteBatch,
} from './batch-text.js';
import {
  bulkFilesFor, noFilesOfKindText, subfolderParts, subfolderRefusedText, takeSubfolderName,
} from './copy-plan.js';
import { offerDownload } from './save-text.js';
import { delCand, picked } from './sets.js';

/**
 * Offers the text as a file; false when it was not handed out (a save the
 * user cancelled or that failed, where the build asks where to save).
 * @param {string} name @param {string} text
 */
export async function handOut(name, text) {
  const result = /** @type {{mode?: string}|void} */ (await offerDownload(name, text));
  if (result && result.mode === 'failed') toast(`「${name}」を書き出せませんでした`, true);
  return !result || result.mode === 'download';
}

/**
 * The file's relative path can stand in a batch: no '"', "*", "?" or control
 * character, and every "\" in it separates the folders the folder input gave.
 * @param {import('./copy-plan.js').BulkFile} f
 */
function batchCarries(f) {
  const given = String(/** @type {{webkitRelativePath?: string}} */ (f.file).webkitRelativePath || '');
  const parts = given ? given.split('/').slice(1) : [f.rel];
  return batchSafeName(f.rel) && parts.every((part) => !part.includes('\\'));
}

/** @param {string} name */
const downloadedText = (name) => `「${name}」を書き出しました。ダウンロードしたバッチファイルを写真フォルダに置いて、ダブルクリックで実行してください。`;

/** @param {number} count */
const leftOutText = (count) => (count
  ? `（" * ? \\ や制御文字を含む名前の ${count} ファイルは、バッチに入れられないため除いています）`
  : '');

/** The copy batch for the favourites' files of the chosen kind; the dialog stays open. */
export async function exportCopyBatch() {
  const name = takeSubfolderName();
  const parts = subfolderParts(name);
  if (!parts) {
    setText('bulkResult', subfolderRefusedText(name));
    return;
  }
  const files = [];
  for (const key of picked.keys()) {
    const it = itemByKey(key);
    if (it) files.push(...bulkFilesFor(it));
  }
  const usable = files.filter(batchCarries).map((f) => f.rel);
  const leftOut = files.length - usable.length;
  if (!usable.length) {
    setText('bulkResult', noFilesOfKindText() + leftOutText(leftOut));
    return;
  }
  if (!(await handOut(COPY_BATCH_NAME, buildCopyBatch(parts.join('\\'), usable)))) return;
  logOp(`一括コピー用バッチ書き出し：${usable.length}ファイル`);
  setText('bulkResult', downloadedText(COPY_BATCH_NAME) + leftOutText(leftOut));
  toast(`バッチファイルを書き出しました（対象 ${usable.length} ファイル）`);
}

/** The recycle-bin batch for the deletion candidates' files, JPEG first; nothing to do is no message. */
export async function exportDeleteBatch() {
  const rels = [];
  let photos = 0;
  let leftOut = 0;
  for (const key of delCand.keys()) {
    const it = itemByKey(key);
    if (!it) continue;
    const own = bulkFilesFor(it, 'both');
    const usable = own.filter(batchCarries).map((f) => f.rel);
    leftOut += own.length - usable.length;
    if (usable.length) photos += 1;
    rels.push(...usable);
  }
  if (!rels.length) {
    if (leftOut) setText('delResult', leftOutText(leftOut));
    return;
  }
  if (!(await handOut(DELETE_BATCH_NAME, buildDeleteBatch(rels, photos)))) return;
  logOp(`削除候補バッチ書き出し：${photos}件・${rels.length}ファイル`);
  setText('delResult', downloadedText(DELETE_BATCH_NAME) + leftOutText(leftOut));
  toast(`バッチファイルを書き出しました（対象 ${rels.length} ファイル）`);
}
