// Photo viewer and loupe.

let zoomS = 1;
let panX = 0;
let panY = 0;
/** @type {Map<string, number>} photo key -> clockwise display rotation (90, 180, 270) */
let rotMap = new Map();
let overlayOn = true;

// ---- Current photo display ---------------------------------------------------------

let dispGen = 0; // advances whenever a different photo is shown
/** @type {string|null} */ let shownKey = null;
/** @type {string|null} */ let loadedKey = null; // photo whose bitmap mainImg has finished loading

const FIT_REUSE = 0.98;

/** Text escaped for markup. */
function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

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
    const settled = item.prevBlob !== undefined || item.prevFailed;
    if (settled && current() === item) showCurrent(true);
  });
}

function setMainSrc(url) {
  if (url && mainImg.src !== url) mainImg.src = url;
}

/** True while item is still the photo that was shown in generation gen. */
const stillShowing = (item, gen) => gen === dispGen && current() === item;

function showBitmap(item) {
  mainImg.style.display = '';
  mainImg.alt = item.displayName;
  const needFit = fitTargetW(item);
  const sc = sizedCache.get(item.key);
  if (sc) sc.t = nextStamp();
  if (sc && sc.w >= FIT_REUSE * needFit) {
    setMainSrc(sc.url);
  } else {
    if (sc) setMainSrc(sc.url);
    const gen = dispGen;
    decodeSized(item, needFit).then(async (url) => {
      if (!stillShowing(item, gen)) return;
      if (url) {
        setMainSrc(url);
        return;
      }
      const full = await urlFor(item);
      if (stillShowing(item, gen)) setMainSrc(full);
    });
  }
  scheduleIdleFull(item);
}

function hideBitmap() {
  mainImg.style.display = 'none';
  mainImg.removeAttribute('src');
}

function highlightFilmstrip(keepScroll) {
  syncFilmActive();
  if (keepScroll || !filmstrip || typeof filmstrip.querySelector !== 'function') return;
  const cur = current();
  const tile = cur ? filmstrip.querySelector(`.thumb[data-key="${CSS.escape(cur.key)}"]`) : null;
  if (tile) tile.scrollIntoView({ block: 'nearest', inline: 'center', behavior: 'smooth' });
}

/**
 * Brings every display in line with the current photo.
 * @param {boolean} keepScroll true when the same photo changed (zoom, pan and filmstrip scroll stay)
 */
function showCurrent(keepScroll) {
  lastInteractAt = Date.now();
  const item = current();
  if (item && item.key !== shownKey) {
    shownKey = item.key;
    dispGen += 1;
    clearTimeout(resTimer);
    resTimer = null;
  }
  document.body.classList.toggle('has-files', items.length > 0);
  show('stage', Boolean(item));
  show('underbar', Boolean(item));
  show('curOverlay', Boolean(item));
  show('hSplit', Boolean(item) && filmVisible());
  show('filmstrip', items.length > 0);
  if (!item) {
    updateTopName();
    updateStats();
    updateLoupe();
    return;
  }
  const name = $('curName');
  if (name) name.textContent = item.displayName;
  updateTopName();
  const badges = $('badgePair');
  if (badges) badges.innerHTML = photoChips(item);
  syncMarkButtons(item);

  const hasImg = hasDisp(item);
  syncRawOnlyBox(item, hasImg);
  if (afLayer) {
    afLayer.innerHTML = '';
    afLayer.hidden = true;
  }
  if (afNote) afNote.hidden = true;
  applyRotFitConstraints();
  if (!keepScroll) setFit();
  if (mainImg) {
    if (hasImg) showBitmap(item);
    else hideBitmap();
  }
  highlightFilmstrip(keepScroll);
  updateStats();
  preloadAround();
  updateLoupe();
  showExifLoading(item);
  if (overlay) overlay.hidden = !overlayOn;
  readShownMetadata(item);
}

// ---- Metadata of the shown photo -------------------------------------------------------------

const present = (v) => v !== null && v !== undefined && v !== '';

/** A RAW body without any of the fields a preview's EXIF could supply. */
function lacksIdentity(r) {
  return !present(r.make) && !present(r.model) && !present(r.datetime) &&
    (r.lat === null || r.lat === undefined) && !present(r.af) && !present(r.afInfo);
}

/** Every field of the preview, with the RAW body's non-empty fields on top. */
function mergeOverPreview(preview, raw) {
  const merged = { ...preview };
  for (const [k, v] of Object.entries(raw)) if (v !== null && v !== undefined) merged[k] = v;
  return merged;
}

/** The photo's ExifResult: its JPEG, else its main RAW file, completed from the preview. */
async function readPhotoMetadata(item) {
  if (item.jpg) return parseExif(item.jpg);
  const raw = primaryRawFile(item);
  const result = await parseExif(raw, rawCachePrefix(raw) + item.key);
  if (!lacksIdentity(result) || !item.prevBlob) return result;
  try {
    return mergeOverPreview(await parseExif(item.prevBlob, `prev:${item.key}`), result);
  } catch (_) {
    return result;
  }
}

function recordMetadata(item, ex) {
  setFullDims(item, ex);
  item._ex = ex;
  item.af = ex.af || null;
  item.afInfo = ex.afInfo || null;
  item.makerNote = ex.makerNote === true;
  item.exMake = typeof ex.make === 'string' && ex.make ? ex.make : null;
  item.orientation = ex.orientation || 1;
}

function readShownMetadata(item) {
  readPhotoMetadata(item).then((ex) => {
    if (current() !== item) return;
    recordMetadata(item, ex);
    const natW = item.fullW || (mainImg && mainImg.naturalWidth) || 0;
    const natH = item.fullH || (mainImg && mainImg.naturalHeight) || 0;
    showExifLines(item, exifLines(item, ex, natW, natH));
    updateAfMarker();
    updateLoupe();
  });
}

/** Records which photo the loaded bitmap belongs to, so the markers follow the picture. */
function onMainImgLoad() {
  const src = mainImg.src;
  loadedKey = null;
  for (const [key, sc] of sizedCache) if (sc.url === src) { loadedKey = key; break; }
  if (loadedKey === null) for (const [key, url] of urlCache) if (url === src) { loadedKey = key; break; }
  if (loadedKey === null) {
    const cur = current();
    loadedKey = cur ? cur.key : null;
  }
  if (rotDeg()) {
    applyRotFitConstraints();
    if (zoomS > 0.999 && zoomS < 1.001) setFit();
    else {
      clampPan();
      applyZoom();
    }
  }
  updateAfMarker();
  updateLoupe();
}

// ---- Navigation --------------------------------------------------------------------------------

/** Moves d places through the view list, wrapping at both ends. */
function go(d) {
  const n = viewList.length;
  if (!n) return;
  if (d > 0) navDir = 1;
  else if (d < 0) navDir = -1;
  curIdx = (((curIdx + d) % n) + n) % n;
  showCurrent(false);
}

/** Shows index i of the view list, clamped; the same index returns the photo to fit. */
function goTo(i) {
  const n = viewList.length;
  if (!n) return;
  if (i !== curIdx) navDir = i > curIdx ? 1 : -1;
  curIdx = Math.max(0, Math.min(i, n - 1));
  showCurrent(false);
}

function wireViewer() {
  const click = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', fn); };
  click('btnPrev', () => go(-1));
  click('btnPrev2', () => go(-1));
  click('btnNext', () => go(1));
  click('btnNext2', () => go(1));
  if (mainImg) mainImg.addEventListener('load', onMainImgLoad);
}

/** Forgets the shown photo, resets the loupe and the rotations for a new source. */
function resetViewerForLoad() {
  shownKey = null;
  loadedKey = null;
  rotMap = new Map();
}

// ---- Rotation, zoom and pan ------------------------------------------------------------------

/** Clockwise display rotation of a photo. */
function rotOf(item) {
  return (item && rotMap.get(item.key)) || 0;
}

/** Display rotation of the current photo. */
function rotDeg() {
  return rotOf(current());
}

// Sets the image's size limits for the current photo's rotation.
function applyRotFitConstraints() {}
// Returns the view to fit.
function setFit() {}
// Keeps the zoomed image covering the stage.
function clampPan() {}
// Writes the zoom and pan to the main image.
function applyZoom() {}
// Shows the zoom state on the zoom button.
function syncZoomBtn() {}

// ---- EXIF displays, focus markers and loupe -----------------------------------------------------

// Puts the overlay, the EXIF table and the summary line into their loading state.
function showExifLoading(item) {}
// Fills the overlay, the EXIF table and the summary line from the display lines.
function showExifLines(item, lines) {}
// Redraws the focus markers for the zoom and pan.
function updateAfMarker() {}
// Refreshes the focus-check loupe.
function updateLoupe() {}
// Switches the loupe off again when the favourites view switched it on.
function leaveFavLoupe() {}
