// The feedback report: version, mode, window and memory figures, counts, the
// current photo's metadata, the saved settings and both runs' logs, scrubbed.

import { $ } from '../core/dom.js';
import { SETTING_FIELDS, loadKV, saveKV } from '../core/settings-store.js';
import { APP_VERSION, errLog, logStamp, opLog, prevErrLog, prevOpLog } from '../core/log.js';
import { desktopMode } from '../host/bridge.js';
import { appMode } from '../layout/app-mode.js';
import { totalPhotosCount } from '../library/counters.js';
import { current, viewMode } from '../library/view-list.js';
import { delCand, picked } from '../marks/sets.js';
import { devMem, totalMemoryMB } from '../pipeline/tiers.js';
import { feedbackExifLines } from './feedback-exif.js';
import { scrubFeedbackText } from './feedback-scrub.js';
import { currentVersion } from './update.js';

/** The saved settings as stored after writing them now, in their fixed order. */
export function feedbackSettingsSnapshot() {
  saveKV();
  const saved = loadKV();
  /** @type {Record<string, any>} */
  const snapshot = {};
  for (const { name } of SETTING_FIELDS) if (name in saved) snapshot[name] = saved[name];
  return snapshot;
}

function versionLine() {
  const exe = desktopMode && currentVersion ? `（EXE版 ${currentVersion}）` : '';
  return `バージョン: version ${APP_VERSION}${exe}／${desktopMode ? 'EXE版（Desktop）' : 'ブラウザ版'}`;
}

function memoryLine() {
  if (desktopMode && totalMemoryMB !== null) {
    return `メモリ量: total_memory_mb: ${totalMemoryMB} MB（約${Math.round(totalMemoryMB / 102.4) / 10} GB）`;
  }
  if (devMem !== null) return `メモリ量: deviceMemory: 約${devMem} GB`;
  return 'メモリ量: 不明';
}

function compositionText() {
  const cur = current();
  if (!cur) return 'なし（写真未選択）';
  const raws = cur.raws.length;
  if (cur.jpg) return raws > 0 ? `JPG+RAW（RAW ${raws}件）` : 'JPGのみ';
  return raws > 1 ? `RAWのみ（RAW ${raws}件）` : 'RAWのみ';
}

function filterLine() {
  const sel = /** @type {HTMLSelectElement|null} */ ($('filterSel'));
  return `表示フィルター: ${sel ? sel.value : ''}／表示切替: ${viewMode === 'fav' ? 'お気に入りのみ' : 'すべて'}`;
}

/** A log under its heading: its entries, or "（なし）". @param {string[]} entries */
const logSection = (heading, entries) => [heading, entries.length ? entries.join('\n') : '（なし）'];

/** The report text, scrubbed. */
export function buildFeedbackReport() {
  const lines = [
    'Kivrana フィードバックレポート',
    versionLine(),
    `日時: ${logStamp()}`,
    `モード: ${appMode === 'view' ? 'ビューモード' : 'セレクトモード'}（${appMode}）`,
    `ウィンドウサイズ: ${window.innerWidth} x ${window.innerHeight}（devicePixelRatio ${window.devicePixelRatio || 1}）`,
    `UserAgent: ${navigator.userAgent}`,
    memoryLine(),
    `写真: 総数 ${totalPhotosCount()}枚／お気に入り ${picked.size}件／削除候補 ${delCand.size}件`,
    `表示中写真の構成: ${compositionText()}`,
    filterLine(),
    '',
    ...feedbackExifLines(),
    '',
    '【設定スナップショット（kv_settings_v1）】',
    JSON.stringify(feedbackSettingsSnapshot(), null, 2),
    '',
    ...logSection('【操作ログ（前回セッション）】', prevOpLog),
    '',
    ...logSection('【操作ログ（今回セッション）】', opLog),
    '',
    ...logSection('【エラーログ（前回セッション）】', prevErrLog),
    '',
    ...logSection('【エラーログ（今回セッション）】', errLog),
  ];
  return scrubFeedbackText(lines.join('\n'));
}
