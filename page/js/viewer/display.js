// Display of the current photo: its bitmap, name, chips and mark buttons, and
// moving through the view list.

import { announce } from '../core/changes.js';
import { $, click, mainImg } from '../core/dom.js';
import { escapeHtml, extOf } from '../core/format.js';
import { burstGroups, itemGroup } from '../library/bursts.js';
import { items } from '../library/records.js';
import { resetRotations, rotDeg } from '../library/rotations.js';
import { current, go, stepsOwed } from '../library/view-list.js';
import { delCand, picked } from '../marks/sets.js';
import { SIZED_REUSE, decodeSized, nextStamp, sizedCache, urlFor } from '../pipeline/caches.js';
import { fitTargetW } from '../pipeline/decode.js';
import { scheduleIdleFull } from '../pipeline/idle-full.js';
import { extractRawPreview, hasDisp } from '../pipeline/raw-preview.js';
import { cancelResCheck } from './resolution.js';
import { landingPending } from './key-passing.js';
import { resetLoupe } from './loupe.js';
import { initLoupeInput } from './loupe-input.js';
import { clearAfMarker, updateAfMarker } from './markers.js';
import { setLoadedKey } from './shown-bitmap.js';
import { isFitZoom } from './zoom-math.js';
import { applyRotFitConstraints, applyZoom, clampPan, restoreZoom, setFit, zoomS } from './zoom.js';

let dispGen = 0; // advances whenever a different photo is shown
/** @type {string|null} */ let shownKey = null;
/** @type {{url: string, key: string}|null} */ let assignedSrc = null; // the last bitmap given to mainImg
/** @type {{item: object, jpg: any, raws: number, prevBlob: any, chips: string}|null} what showCurrent last drew */
let drawn = null;

const show = (id, on) => {
  const el = $(id);
  if (el) el.hidden = !on;
};
const chip = (text, kind) => `<span class="chip${kind ? ` ${kind}` : ''}">${escapeHtml(text)}</span>`;

function photoChips(item) {
  const chips = [];
  if (item.jpg) {
    chips.push(chip('JPG'));
    if (item.raws.length) {
      const exts = item.raws.map((r) => extOf(r.name).toUpperCase()).join('/');
      chips.push(chip(`+ RAW（${exts}）`, 'raw'));
    }
  } else if (item.prevBlob) {
    chips.push(chip('RAW（埋め込みプレビュー）', 'raw'));
  } else {
    chips.push(chip('RAWのみ', 'raw'));
  }
  if (picked.has(item.key)) chips.push(chip('★ お気に入り', 'picked'));
  if (delCand.has(item.key)) chips.push(chip('🗑 削除候補', 'delcand'));
  const g = itemGroup.get(item.key);
  const group = g !== undefined ? burstGroups[g] : undefined;
  if (group) {
    const n = group.keys.length;
    chips.push(chip(`連写 ${g + 1}グループ ${n}枚`));
    chips.push(chip(`グループ内 ${group.keys.indexOf(item.key) + 1}/${n}`, 'raw'));
  }
  return chips.join('');
}

function syncMarkButtons(item) {
  const fav = picked.has(item.key);
  const del = delCand.has(item.key);
  const pick = $('btnPick');
  if (pick) pick.innerHTML = `${fav ? '★ お気に入り（登録済）' : '★ お気に入り'} <kbd>Insert</kbd>`;
  const delBtn = $('btnDelCand');
  if (delBtn) {
    delBtn.innerHTML = `${del ? '🗑 削除候補（登録済）' : '🗑 削除候補'} <kbd>Del</kbd>`;
    delBtn.classList.toggle('active', del);
  }
}

const RAW_LOADING_MSG = 'RAW内の埋め込みプレビュー（カメラが撮影設定で生成した画像）を読み込んでいます…';
const RAW_RETRY_MS = 1000;
const RAW_FAILED_MSG = 'このRAWファイルから埋め込みプレビューを抽出できませんでした。Insertでお気に入りに登録はできます。';

/** The placeholder of a photo without a display source; starts its preview extraction. */
function syncRawOnlyBox(item, hasImg) {
  show('rawOnlyBox', !hasImg);
  if (hasImg || !item.raws.length) return;
  const name = $('rawOnlyName');
  if (name) {
    name.textContent = item.displayName;
    name.setAttribute('data-no-i18n', '');
  }
  const msg = $('rawOnlyMsg');
  if (item.prevFailed) {
    if (msg) msg.textContent = RAW_FAILED_MSG;
    return;
  }
  if (msg) msg.textContent = RAW_LOADING_MSG;
  extractRawPreview(item).then(() => {
    if (current() !== item) return;
    if (item.prevBlob !== undefined) {
      showCurrent(true);
      return;
    }
    // Without a verdict (the host stayed busy) the photo still shown asks again, after a pause.
    setTimeout(() => {
      if (current() === item) syncRawOnlyBox(item, false);
    }, RAW_RETRY_MS);
  });
}

function setMainSrc(url, key) {
  if (!url) return;
  assignedSrc = { url, key };
  if (mainImg.src !== url) mainImg.src = url;
}

/** True while the stage still shows item as in generation gen (presses may have moved the current photo on quietly). */
const stillShowing = (item, gen) => gen === dispGen && shownKey === item.key;

function showBitmap(item) {
  mainImg.style.display = '';
  mainImg.alt = item.displayName;
  const needFit = fitTargetW(item);
  const sc = sizedCache.get(item.key);
  if (sc) sc.t = nextStamp();
  if (sc && sc.w >= SIZED_REUSE * needFit) {
    setMainSrc(sc.url, item.key);
  } else {
    if (sc) setMainSrc(sc.url, item.key);
    const gen = dispGen;
    decodeSized(item, needFit).then(async (url) => {
      if (!stillShowing(item, gen)) return;
      if (url) {
        setMainSrc(url, item.key);
        return;
      }
      const full = await urlFor(item);
      if (stillShowing(item, gen)) setMainSrc(full, item.key);
    }, () => {
      // The host stayed busy: no photo but this one's own, and never the whole file.
      if (stillShowing(item, gen) && !sc) clearMainSrc();
    });
  }
  scheduleIdleFull(item);
}

function clearMainSrc() {
  mainImg.removeAttribute('src');
  assignedSrc = null;
}

function hideBitmap() {
  mainImg.style.display = 'none';
  clearMainSrc();
}

/** Tells the views that follow the display what it drew. */
const drew = (/** @type {import('../core/changes.js').ShownKind} */ kind) => announce('shown', kind);

/**
 * Brings the display in line with the current photo; the views that follow it hear what it drew.
 * @param {boolean} keepScroll true when the same photo changed (zoom, pan and filmstrip scroll stay)
 */
export function showCurrent(keepScroll) {
  const item = current();
  if (item && item.key !== shownKey) {
    shownKey = item.key;
    dispGen += 1;
    cancelResCheck();
  }
  document.body.classList.toggle('has-files', items.length > 0);
  show('stage', Boolean(item));
  show('underbar', Boolean(item));
  show('curOverlay', Boolean(item));
  show('filmstrip', items.length > 0);
  if (!item) {
    drawn = null;
    drew('none');
    return;
  }
  const name = $('curName');
  if (name) name.textContent = item.displayName;
  const badges = $('badgePair');
  const chips = photoChips(item);
  if (badges) badges.innerHTML = chips;
  syncMarkButtons(item);

  const hasImg = hasDisp(item);
  syncRawOnlyBox(item, hasImg);
  clearAfMarker();
  applyRotFitConstraints();
  if (!keepScroll) setFit();
  if (mainImg) {
    if (hasImg) showBitmap(item);
    else hideBitmap();
  }
  drawn = { item, jpg: item.jpg, raws: item.raws.length, prevBlob: item.prevBlob, chips };
  drew(keepScroll ? 'redrawn' : 'photo');
}

/** The current photo is the record last drawn, with the same files: its bitmap and metadata stand. */
function keepsDrawnPhoto() {
  const item = current();
  return Boolean(drawn && item && drawn.item === item && drawn.jpg === item.jpg
    && drawn.raws === item.raws.length && drawn.prevBlob === item.prevBlob);
}

/** A rebuilt list around the same photo: its chips (marks among them) follow, and what follows the display. */
function refreshDrawnPhoto() {
  const item = current();
  if (!item || !drawn) return;
  const badges = $('badgePair');
  const chips = photoChips(item);
  // compared with the chips as written: the translator may have changed the text since
  if (chips !== drawn.chips) {
    if (badges) badges.innerHTML = chips;
    syncMarkButtons(item);
    drawn.chips = chips;
  }
  drew('kept');
}

/** Records which photo the loaded bitmap belongs to, so the markers follow the picture. */
function onMainImgLoad() {
  setLoadedKey(assignedSrc && assignedSrc.url === mainImg.src ? assignedSrc.key : null);
  if (rotDeg()) {
    applyRotFitConstraints();
    if (isFitZoom(zoomS)) setFit();
    else {
      clampPan();
      applyZoom();
    }
  }
  updateAfMarker();
  announce('stage');
}

/**
 * The display's part of the render pass: another photo or view list shows the photo at fit
 * with the filmstrip scrolled to it; a mark change redraws the same photo as it stands; a
 * rebuilt list that keeps the drawn photo and its files leaves its bitmap, zoom and metadata.
 * @param {import('../core/changes.js').Announced} announced
 */
export function redrawCurrent(announced) {
  const listOnly = announced.has('viewList') && !announced.has('current') && !announced.has('marks');
  // Presses passing photos over, or waiting for photos still to be read: a list merged under them
  // leaves the photo on screen, and their landing shows the next.
  if (listOnly && drawn && (landingPending() || stepsOwed())) return;
  if (listOnly && keepsDrawnPhoto()) {
    refreshDrawnPhoto();
    return;
  }
  showCurrent(!announced.has('current') && !announced.has('viewList'));
  const keptZoom = (announced.get('viewList') || []).at(-1);
  if (keptZoom && !announced.has('current')) restoreZoom(keptZoom);
}

export function wireNavigation() {
  click('btnPrev', () => go(-1));
  click('btnPrev2', () => go(-1));
  click('btnNext', () => go(1));
  click('btnNext2', () => go(1));
}

export function wireImageLoad() {
  if (mainImg) mainImg.addEventListener('load', onMainImgLoad);
  initLoupeInput();
}

/** Forgets the shown photo, resets the loupe and the rotations for a new source. */
export function resetViewer() {
  shownKey = null;
  drawn = null;
  setLoadedKey(null);
  assignedSrc = null;
  resetRotations();
  if (mainImg) {
    mainImg.style.maxWidth = '';
    mainImg.style.maxHeight = '';
  }
  resetLoupe();
}
