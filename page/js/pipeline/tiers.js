// Memory tiers: how many images stay in memory, from the browser's hint or the
// host's physical memory, or as the user chose.

import { announce } from '../core/changes.js';
import { getSetting, takeSetting } from '../core/settings-store.js';
import { $ } from '../core/dom.js';

/** @typedef {{fit: number, full: number, ahead: number, behind: number}} CacheProfile */
/** @type {Record<string, CacheProfile>} */
const CACHE_PROFILES = {
  low: { fit: 12, full: 1, ahead: 3, behind: 2 },
  mid: { fit: 24, full: 1, ahead: 4, behind: 2 },
  std: { fit: 50, full: 2, ahead: 6, behind: 2 },
  high: { fit: 100, full: 3, ahead: 10, behind: 3 },
  max: { fit: 128, full: 4, ahead: 14, behind: 4 },
};
const TIER_NAMES = { low: '少なめ', mid: 'メモリ2GB向け', std: '標準', high: '多め', max: '最大' };

const runtimeHints = typeof navigator !== 'undefined' ? navigator : {};

/** The browser's hint in GB; it never picks max. @param {number|null} gb */
function browserTier(gb) {
  if (typeof gb !== 'number' || !Number.isFinite(gb)) return 'low';
  if (gb >= 8) return 'high';
  if (gb >= 4) return 'std';
  if (gb >= 2) return 'mid';
  return 'low';
}

/** The host's physical memory in MiB. @param {number} mb */
function hostTier(mb) {
  const gb = mb / 1024;
  if (gb >= 16) return 'max';
  if (gb >= 8) return 'high';
  if (gb >= 4) return 'std';
  if (gb >= 2) return 'mid';
  return 'low';
}

/** @type {number|null} the browser's memory hint in GB */ export let devMem = typeof runtimeHints.deviceMemory === 'number' ? runtimeHints.deviceMemory : null;
/** @type {number|null} the host's physical memory in MiB */ export let totalMemoryMB = null;
/** @type {number|null} */ let realMemGB = null;
let memGB = devMem !== null ? devMem : 4;
let autoTier = browserTier(devMem);
export let sizedCap = CACHE_PROFILES.low.fit;
export let fullCap = CACHE_PROFILES.low.full;

/** Idle full-resolution decodes only without data saving, with 4 GB and 4 processors. */
function computeHeadroom() {
  const saveData = Boolean(runtimeHints.connection && runtimeHints.connection.saveData);
  const cores = runtimeHints.hardwareConcurrency || 4;
  return !saveData && memGB >= 4 && cores >= 4;
}
export let headroom = computeHeadroom();

/** @returns {CacheProfile} */
export function cacheProfile() {
  if (getSetting('cacheMode') !== 'auto' && CACHE_PROFILES[getSetting('cacheMode')]) return CACHE_PROFILES[getSetting('cacheMode')];
  return CACHE_PROFILES[autoTier];
}

function cacheModeText() {
  if (getSetting('cacheMode') !== 'auto') return TIER_NAMES[getSetting('cacheMode')] || '標準';
  const source = realMemGB !== null ? '実メモリ' : '端末メモリ';
  const gb = realMemGB !== null ? realMemGB : devMem;
  const amount = gb !== null ? `約${gb}GB` : '不明';
  return `おまかせ（${source} ${amount} → ${TIER_NAMES[autoTier]}相当）`;
}

/** Sets the cache mode ("auto" or a tier the user may choose) and shows it in the select. */
export function setCacheMode(mode) {
  takeSetting('cacheMode', mode);
  const sel = /** @type {HTMLSelectElement|null} */ ($('cacheModeSel'));
  if (sel) sel.value = mode;
}

export function applyCacheProfile() {
  const p = cacheProfile();
  sizedCap = p.fit;
  fullCap = p.full;
  const mode = cacheModeText();
  const info = $('cacheInfo');
  if (info) {
    info.textContent = `先読みキャッシュ：表示用 最大${p.fit}枚保持 ・ 先読み 前${p.ahead}枚／後${p.behind}枚 ・ ` +
      `元解像度は最大${p.full}枚まで（${mode}）。`;
  }
  const hint = $('cacheModeHint');
  if (hint) {
    hint.textContent = `現在は「${mode}」：表示用キャッシュ最大${p.fit}枚、先読みは前${p.ahead}枚／後${p.behind}枚、` +
      `元解像度デコードは最大${p.full}枚まで保持します。`;
  }
  announce('cacheCaps');
}

/** The host's answer to total_memory_mb; anything but a positive number changes nothing. */
export function onHostMemory(mb) {
  if (typeof mb !== 'number' || !Number.isFinite(mb) || mb <= 0) return;
  totalMemoryMB = mb;
  memGB = mb / 1024;
  realMemGB = Math.round(memGB * 10) / 10;
  autoTier = hostTier(mb);
  headroom = computeHeadroom();
  applyCacheProfile();
}
