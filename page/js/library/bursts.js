// Burst groups: runs of photos taken at most 2 s apart. A group marks its
// photos, is a target for jumps and can narrow the view; it merges nothing.

import { getSetting } from '../core/settings-store.js';
import { $, click, element } from '../core/dom.js';
import { toast } from '../i18n/toast.js';
import { itemByKey, items } from './records.js';
import { burstScanning, scanProgress } from './scan-state.js';
import { applyFilter, currentKey, curIdx, goTo, isSet, viewList } from './view-list.js';

/** @typedef {{id: number, keys: string[], start: number, end: number}} BurstGroup */

const BURST_GAP_MS = 2000; // largest gap inside a burst, inclusive
/** @type {BurstGroup[]} */ export let burstGroups = [];
/** @type {Map<string, number>} */ export let itemGroup = new Map();
/** @type {number|null} */ export let groupFilter = null;

/** @param {number|null} id */
export function setGroupFilter(id) {
  groupFilter = id;
}

/** The previous source's burst groups are gone. */
export function resetBursts() {
  burstGroups = [];
  itemGroup = new Map();
  groupFilter = null;
  renderBursts();
}

/** Every maximal run of two or more photos, in capture-time order, each within BURST_GAP_MS of the one before. */
function findBursts() {
  /** @type {BurstGroup[]} */ const groups = [];
  const byTime = items.slice().sort((a, b) => (a.ts || 0) - (b.ts || 0));
  /** @type {BurstGroup|null} */ let open = null;
  let prev = null;
  for (const it of byTime) {
    if (!it.ts) {
      open = null;
      prev = null;
      continue;
    }
    if (prev && it.ts >= prev.ts && it.ts - prev.ts <= BURST_GAP_MS) {
      if (open) {
        open.keys.push(it.key);
        open.end = it.ts;
      } else {
        open = { id: groups.length, keys: [prev.key, it.key], start: prev.ts, end: it.ts };
        groups.push(open);
      }
    } else {
      open = null;
    }
    prev = it;
  }
  return groups;
}

/**
 * Rebuilds burstGroups and itemGroup from the photos' capture times. The ids
 * are positions and change with every rebuild: a group filter follows the
 * group holding its old group's first photo, and is cleared when none does.
 */
export function computeBursts() {
  const filtered = isSet(groupFilter) ? burstGroups[groupFilter] : undefined;
  burstGroups = findBursts();
  itemGroup = new Map();
  for (const g of burstGroups) for (const key of g.keys) itemGroup.set(key, g.id);
  if (!isSet(groupFilter)) return;
  const follows = filtered ? itemGroup.get(filtered.keys[0]) : undefined;
  if (follows !== undefined) {
    groupFilter = follows;
    return;
  }
  groupFilter = null;
  applyFilter(currentKey());
  renderBursts();
}

/**
 * Takes photos out of the bursts: a burst left with fewer than 2 photos is no
 * burst, the rest are numbered from 0 and span their remaining photos; the
 * filter stays on its burst, or is cleared with it.
 * @param {Set<string>} keys
 */
export function dropFromBursts(keys) {
  const filtered = isSet(groupFilter) ? burstGroups[groupFilter] : undefined;
  for (const g of burstGroups) g.keys = g.keys.filter((key) => !keys.has(key));
  burstGroups = burstGroups.filter((g) => g.keys.length >= 2);
  itemGroup = new Map();
  burstGroups.forEach((g, i) => {
    g.id = i;
    g.start = itemByKey(g.keys[0]).ts || g.start;
    g.end = itemByKey(g.keys[g.keys.length - 1]).ts || g.end;
    for (const key of g.keys) itemGroup.set(key, i);
  });
  groupFilter = filtered && burstGroups.includes(filtered) ? filtered.id : null;
}

/** Narrows the view to group id, or back to all photos when it is the filter already. */
export function toggleGroupFilter(id) {
  const group = burstGroups[id];
  if (!group) return;
  if (groupFilter === id) {
    clearGroupFilter();
    return;
  }
  groupFilter = id;
  const members = new Set(group.keys);
  const first = items.find((it) => members.has(it.key));
  applyFilter(first ? first.key : undefined);
  renderBursts();
}

/** Leaves the group filter, keeping the current photo. */
export function clearGroupFilter() {
  if (!isSet(groupFilter)) return;
  groupFilter = null;
  applyFilter(currentKey());
  renderBursts();
}

/** Index in viewList of each group's first member there, in view order. */
export function groupStartIndices() {
  const seen = new Set();
  const starts = [];
  viewList.forEach((it, i) => {
    const g = itemGroup.get(it.key);
    if (g === undefined || seen.has(g)) return;
    seen.add(g);
    starts.push(i);
  });
  return starts;
}

/** Shows the first photo of the next (dir 1) or previous (dir -1) burst group. */
export function goGroup(dir) {
  if (!viewList.length) return;
  const starts = groupStartIndices();
  if (!starts.length) {
    toast('連写グループがありません');
    return;
  }
  const target = dir > 0 ? starts.find((i) => i > curIdx) : starts.filter((i) => i < curIdx).pop();
  if (target === undefined) {
    toast(dir > 0 ? '次の連写グループはありません' : '前の連写グループはありません');
    return;
  }
  goTo(target);
  const group = burstGroups[itemGroup.get(viewList[target].key)];
  toast(`📸 連写グループ ${group.id + 1}（${group.keys.length}枚）の先頭へ移動しました`);
}

export function wireBurstJumps() {
  click('btnPrevGroup', () => goGroup(-1));
  click('btnNextGroup', () => goGroup(1));
}

const pad2 = (n) => String(n).padStart(2, '0');

/** Local time of day as HH:MM:SS. */
export function fmtClock(ms) {
  const d = new Date(ms);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

/** The group's first and last clock times; the dash is a text of its own, so the translator takes it whole. */
function clockRange(g) {
  const range = element('span', 'bt', '');
  range.replaceChildren(...[fmtClock(g.start), '〜', fmtClock(g.end)].map((text) => document.createTextNode(text)));
  return range;
}

function burstButton(g) {
  const active = groupFilter === g.id;
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = active ? 'burst-item active' : 'burst-item';
  btn.title = active ? 'もう一度押すとすべての写真に戻ります' : 'このグループの写真だけを表示します';
  btn.append(
    element('span', 'bn', `連写 ${g.id + 1}`),
    element('span', 'bc', `${g.keys.length}枚`),
    clockRange(g),
  );
  btn.addEventListener('click', () => toggleGroupFilter(g.id));
  return btn;
}

// Redraws the burst section of the sidebar.
export function renderBursts() {
  const box = $('burstBox');
  if (!box) return;
  if (!items.length) {
    box.replaceChildren(element('p', '', '撮影間隔2秒以内の写真を自動でグループ化します。写真はまとめず1枚ずつ表示し、グループは目印として使います。'));
    return;
  }
  const parts = [];
  if (burstScanning) parts.push(element('p', '', `残りの写真を裏で読み込み中… ${scanProgress.done}/${scanProgress.total}枚`));
  if (!burstGroups.length) {
    if (!burstScanning) parts.push(element('p', '', '連写グループは見つかりませんでした。'));
    box.replaceChildren(...parts);
    return;
  }
  const inGroups = burstGroups.reduce((sum, g) => sum + g.keys.length, 0);
  parts.push(element('p', '', `${burstGroups.length}グループ・合計${inGroups}枚。写真は1枚ずつ表示されます。グループのボタンを押すとそのグループの写真だけを表示し、もう一度押すとすべての写真に戻ります。`));
  const list = element('div', 'burst-list', '');
  const ordered = getSetting('sortDir') === 'desc' ? burstGroups.slice().reverse() : burstGroups;
  list.append(...ordered.map(burstButton));
  parts.push(list);
  box.replaceChildren(...parts);
}
