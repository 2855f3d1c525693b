// The side panel's nine sections and their stored layout: order, hidden sections
// and height caps. No DOM here.

/**
 * @typedef {{id: string, name: string}} SideSection
 * @typedef {{order: string[], hidden: Record<string, true>, heights: Record<string, number>}} SideLayout
 */

/** @type {SideSection[]} in default order; name is the settings dialog's label */
export const SIDE_SECTIONS = [
  { id: 'loupe', name: 'ピントチェック' },
  { id: 'finish', name: '仕上げ' },
  { id: 'stats', name: '読み込み状況' },
  { id: 'burst', name: '連写グループ' },
  { id: 'place', name: '場所で一覧' },
  { id: 'fav', name: 'お気に入り' },
  { id: 'del', name: '削除候補' },
  { id: 'exif', name: 'EXIF詳細' },
  { id: 'keys', name: 'キーボード操作' },
];

const SECTION_IDS = SIDE_SECTIONS.map((s) => s.id);

export const SEC_HEIGHT_MIN = 60; // px
export const SEC_HEIGHT_MAX = 2400; // px

/** [id, word its Japanese heading contains], tested in this order ("削除候補" before "お気に入り"). */
const HEADING_WORDS = [
  ['loupe', 'ピントチェック'],
  ['finish', '仕上げ'],
  ['stats', '読み込み状況'],
  ['burst', '連写グループ'],
  ['place', '場所で一覧'],
  ['del', '削除候補'],
  ['fav', 'お気に入り'],
  ['exif', 'EXIF詳細'],
  ['keys', 'キーボード'],
];

/** The section id of a side-panel heading, or null. @param {string} text @returns {string|null} */
export function sideSecIdFromH2(text) {
  const heading = String(text ?? '');
  const hit = HEADING_WORDS.find(([, word]) => heading.includes(word));
  return hit ? hit[0] : null;
}

/** @returns {SideLayout} */
export function defaultSideLayout() {
  return { order: [...SECTION_IDS], hidden: {}, heights: {} };
}

const isRecord = (v) => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
/** Own members only: a stored array or string must not lend its prototype's "keys". */
const ownValue = (record, id) => (isRecord(record) && Object.hasOwn(record, id) ? record[id] : undefined);

/**
 * Any stored value as a complete layout: the nine ids each once (known ones first, in their
 * stored order), hidden flags and caps of known ids only, caps whole pixels within 60 .. 2400.
 * @returns {SideLayout} always a new record
 */
export function normSideLayout(v) {
  const layout = defaultSideLayout();
  if (!isRecord(v)) return layout;
  const stored = Array.isArray(v.order) ? v.order.filter((id) => SECTION_IDS.includes(id)) : [];
  layout.order = [...new Set([...stored, ...SECTION_IDS])];
  for (const id of SECTION_IDS) {
    if (ownValue(v.hidden, id)) layout.hidden[id] = true;
    const height = Number(ownValue(v.heights, id));
    if (Number.isFinite(height) && height >= SEC_HEIGHT_MIN && height <= SEC_HEIGHT_MAX) {
      layout.heights[id] = Math.round(height);
    }
  }
  return layout;
}

/** A height in px as a stored cap: rounded and held within 60 .. 2400. */
export function clampSecHeight(h) {
  return Math.min(SEC_HEIGHT_MAX, Math.max(SEC_HEIGHT_MIN, Math.round(h)));
}
