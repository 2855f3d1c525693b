// The mark buttons and the list buttons: copy, save and import.

import { $, click } from '../core/dom.js';
import { named, toast } from '../i18n/toast.js';
import { itemByKey, items } from '../library/records.js';
import {
  FAV_LIST_NAME, applyFavListText, favFolderWritable, favListText, favSaveFolder, flushFavListSave, queueFavWrite,
  favLeftOutNote, favListLeftOut, readFileText,
} from './list-file.js';
import { offerDownload, saveTextAuto } from './save-text.js';
import { picked, setViewMode, toggleDelCand, toggleFav } from './sets.js';

async function copyFavList() {
  if (!picked.size) {
    toast('お気に入りがまだありません', true);
    return;
  }
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  if (!clip || typeof clip.writeText !== 'function') return;
  const bases = [...picked.keys()].map((key) => (itemByKey(key) || { base: key }).base);
  try {
    await clip.writeText(bases.join('\n'));
    toast(`お気に入り一覧（${picked.size}件）をコピーしました`);
  } catch (_) { /* refused: nothing to say */ }
}

/** The manual save; while a newly opened folder has not shown its photos it offers a download. */
async function downloadFavList() {
  if (!picked.size) {
    toast('お気に入りがまだありません', true);
    return;
  }
  const count = picked.size;
  const text = favListText();
  const leftOut = favListLeftOut ? `（${favLeftOutNote(favListLeftOut)}）` : '';
  const result = favFolderWritable() && !favSaveFolder()
    ? await offerDownload(FAV_LIST_NAME, text)
    : await queueFavWrite(() => saveTextAuto(FAV_LIST_NAME, text));
  if (result.mode === 'folder') {
    toast(['💾 「', named(result.folder), `」フォルダ直下の「${FAV_LIST_NAME}」へ保存しました（${count}件）。次にこのフォルダを開くと自動で復元されます${leftOut}`]);
  } else if (result.mode === 'download') {
    toast(`💾 一覧を .txt で保存しました（${count}件）${leftOut}`);
  } else if (result.mode === 'failed') {
    toast('お気に入り一覧を保存できませんでした', true);
  }
}

function openFavListImport() {
  if (!items.length) {
    toast('先に写真を開いてから、一覧（.txt）を読み込んでください', true);
    return;
  }
  const input = $('favListInput');
  if (input) input.click();
}

async function onFavListChosen(event) {
  const input = event.target;
  const file = input.files && input.files[0];
  input.value = '';
  if (!file) return;
  let text;
  try {
    text = await readFileText(file);
  } catch (_) {
    toast('一覧ファイルを読み込めませんでした', true);
    return;
  }
  const { restored, already } = applyFavListText(text);
  if (!restored && !already) {
    toast('一覧に一致する写真がありませんでした', true);
    return;
  }
  toast(`📥 一覧からお気に入りを復元しました：${restored}件を登録${already > 0 ? `（登録済み ${already}件）` : ''}`);
}

export function wireMarks() {
  click('btnPick', toggleFav);
  click('btnDelCand', toggleDelCand);
  click('btnViewAll', () => setViewMode('all'));
  click('btnViewFav', () => setViewMode('fav'));
  click('btnCopyList', copyFavList);
  click('btnDownloadList', downloadFavList);
  click('btnImportList', openFavListImport);
  const input = $('favListInput');
  if (input) input.addEventListener('change', onFavListChosen);
  // A change still inside the save delay is written when the page goes away.
  window.addEventListener('pagehide', () => { flushFavListSave(); });
}
