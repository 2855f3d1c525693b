// How the opened photos can be copied out, and the notices that say so.

import { $ } from '../core/dom.js';
import { openedFolder } from '../library/opened-source.js';

/**
 * "direct": the opened folder can be written; otherwise the way the photos
 * were opened, which allows no copy.
 * @returns {'direct'|import('../library/folder-access.js').FolderLimit}
 */
export function copySituation() {
  return openedFolder.limit || 'direct';
}

const DESKTOP_FILES_TEXT = 'ファイルから開いたため、この開き方ではサブフォルダへの直接コピーや実ファイルの削除はできません。「📁 フォルダを開く」からフォルダを選ぶと使えます（お気に入り登録と一覧の書き出しはこのまま使えます）。';

const SIDEBAR_TEXTS = {
  'desktop-files': DESKTOP_FILES_TEXT,
  'read-only': 'フォルダは開けましたが、このブラウザではフォルダへの書き込みが制限されているため（読み取り専用）、サブフォルダへ直接コピーできません。直接コピーには PC の Chrome / Edge でこのページを開いてください（お気に入り登録と一覧の書き出しはこのまま使えます）。',
  'no-handle': 'この表示方法（埋め込み表示）ではフォルダピッカーが使えないため、フォルダ選択は標準ダイアログで代用し、サブフォルダへ直接コピーできません。ピッカーと直接コピーを使うには、このページをトップページとして Chrome / Edge で開いてください（お気に入り登録と一覧の書き出しはこのまま使えます）。',
};

/** The copy dialog's notice where it writes a name list instead. */
export const DIALOG_NOTICE_TEXTS = {
  'desktop-files': DESKTOP_FILES_TEXT,
  'read-only': 'このブラウザではフォルダへの書き込みが制限されているため（読み取り専用）、直接コピーはできません。代わりに、選んだ種類のファイル名一覧（.txt）を書き出すか、「🪟 バッチファイルを書き出す」で写真フォルダに置いて実行できるコピー用バッチを書き出せます。直接コピーには PC の Chrome / Edge でこのページを開いてください（お気に入り登録と一覧の書き出しは使えます）。',
  'no-handle': 'この開き方ではフォルダへ直接コピーできません。代わりに、選んだ種類のファイル名一覧（.txt）を書き出すか、「🪟 バッチファイルを書き出す」で写真フォルダに置いて実行できるコピー用バッチを書き出せます。直接コピーには、このページを Chrome / Edge で単独表示して「フォルダを開く」を使ってください。',
};

/** Fills and shows the sidebar notice for a way of opening that cannot copy; hides it otherwise. */
export function showCopyNotice() {
  const notice = $('copyNotice');
  if (!notice) return;
  const situation = copySituation();
  notice.hidden = situation === 'direct';
  if (situation !== 'direct') notice.textContent = SIDEBAR_TEXTS[situation];
}
