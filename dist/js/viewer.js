// Photo viewer and loupe.

let zoomS = 1;
let panX = 0;
let panY = 0;
/** @type {Map<string, number>} photo key -> clockwise display rotation (90, 180, 270) */
let rotMap = new Map();
let overlayOn = true;
let afOn = true;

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
    }, () => {
      // The host stayed busy: no photo but this one's own, and never the whole file.
      if (stillShowing(item, gen) && !sc) mainImg.removeAttribute('src');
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
    if (isFitZoom(zoomS)) setFit();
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
  wireZoomAndInput();
}

/** Forgets the shown photo, resets the loupe and the rotations for a new source. */
function resetViewerForLoad() {
  shownKey = null;
  loadedKey = null;
  rotMap = new Map();
  if (mainImg) {
    mainImg.style.maxWidth = '';
    mainImg.style.maxHeight = '';
  }
}

// ---- Rotation, zoom and pan ------------------------------------------------------------------

const FIT_BAND_LO = 0.999; // zoom values inside the band count as fit
const FIT_BAND_HI = 1.001;
const WHEEL_RATE = 0.0016; // zoom factor per wheel pixel: e^(-dy * rate)
const WHEEL_LINE_PX = 16;
const WHEEL_MIN_REL = 0.2; // 20 % of fit
const WHEEL_MAX_ABS = 4; // 400 % of full resolution
const WHEEL_MAX_MIN_REL = 1.5; // the upper limit is never below 1.5 x fit
const SWIPE_MIN_PX = 48;

let lastZoomAbs = 1; // the absolute scale the next fit-to-zoom toggle goes to
/** @type {{x: number, y: number, px: number, py: number}|null} */ let panDrag = null;
/** @type {number|null} */ let tx = null; // x of a touch start on the stage

const isFitZoom = (s) => s >= FIT_BAND_LO && s <= FIT_BAND_HI;
const zoomedIn = () => zoomS > FIT_BAND_HI;
const isTurned = (deg) => deg === 90 || deg === 270;

/**
 * Pan that puts image fraction (fx, fy) at stage point (sx, sy) at zoom s,
 * for an image of layout size w x h turned by rot degrees.
 */
function panForPoint(rot, s, fx, fy, sx, sy, w, h) {
  if (rot === 90) return { x: sx - (1 - fy) * h * s, y: sy - fx * w * s };
  if (rot === 180) return { x: sx - (1 - fx) * w * s, y: sy - (1 - fy) * h * s };
  if (rot === 270) return { x: sx - fy * h * s, y: sy - (1 - fx) * w * s };
  return { x: sx - fx * w * s, y: sy - fy * h * s };
}

/** Image fraction at offset (dx, dy) from the apparent top-left corner; the inverse of panForPoint. */
function fractionsAt(rot, s, dx, dy, w, h) {
  if (rot === 90) return { fx: dy / (w * s), fy: 1 - dx / (h * s) };
  if (rot === 180) return { fx: 1 - dx / (w * s), fy: 1 - dy / (h * s) };
  if (rot === 270) return { fx: 1 - dy / (w * s), fy: dx / (h * s) };
  return { fx: dx / (w * s), fy: dy / (h * s) };
}

/** CSS transform placing the turned, scaled image's apparent top-left corner at (px, py). */
function zoomTransform(rot, s, px, py, box) {
  let x = px - box.left;
  let y = py - box.top;
  if (rot === 90) x += box.h * s;
  if (rot === 180) { x += box.w * s; y += box.h * s; }
  if (rot === 270) y += box.w * s;
  return `translate(${x}px, ${y}px) scale(${s})${rot ? ` rotate(${rot}deg)` : ''}`;
}

/** Pan on one axis: centred when the image is smaller than the stage, else covering it. */
function clampAxis(pan, size, stageSize) {
  if (size <= stageSize) return (stageSize - size) / 2;
  return Math.min(0, Math.max(stageSize - size, pan));
}

/** A wheel delta in pixels (deltaMode 1 = lines, 2 = pages). */
function wheelPixels(deltaY, deltaMode, stageH) {
  if (deltaMode === 1) return deltaY * WHEEL_LINE_PX;
  if (deltaMode === 2) return deltaY * stageH;
  return deltaY;
}

/**
 * Zoom after a wheel step of dy pixels from s: within 20 % of fit and 400 %
 * of full size (at least 1.5 x fit); exactly 1 when the step crosses fit.
 */
function wheelZoom(s, dy, fitAbs) {
  const max = Math.max(WHEEL_MAX_MIN_REL, WHEEL_MAX_ABS / fitAbs);
  const ns = Math.min(max, Math.max(WHEEL_MIN_REL, s * Math.exp(-dy * WHEEL_RATE)));
  if ((s > 1 && ns <= FIT_BAND_HI) || (s < 1 && ns >= FIT_BAND_LO)) return 1;
  return ns;
}

/** Clockwise display rotation of a photo. */
function rotOf(item) {
  return (item && rotMap.get(item.key)) || 0;
}

/** Display rotation of the current photo. */
function rotDeg() {
  return rotOf(current());
}

/** The image's layout box in the stage, unaffected by the transform. */
function imgBox() {
  if (!mainImg) return { left: 0, top: 0, w: 0, h: 0 };
  return { left: mainImg.offsetLeft || 0, top: mainImg.offsetTop || 0, w: mainImg.offsetWidth || 0, h: mainImg.offsetHeight || 0 };
}

const stageW = () => (stage ? stage.clientWidth || 0 : 0);
const stageH = () => (stage ? stage.clientHeight || 0 : 0);

function visW() {
  const box = imgBox();
  return (isTurned(rotDeg()) ? box.h : box.w) * zoomS;
}

function visH() {
  const box = imgBox();
  return (isTurned(rotDeg()) ? box.w : box.h) * zoomS;
}

/** A turned photo fits with its width limited by the stage height and its height by the width. */
function applyRotFitConstraints() {
  if (!mainImg) return;
  const turned = isTurned(rotDeg());
  mainImg.style.maxWidth = turned ? `${stageH()}px` : '';
  mainImg.style.maxHeight = turned ? `${stageW()}px` : '';
}

function dispFullW() {
  const item = current();
  return (item && item.fullW) || (mainImg && mainImg.naturalWidth) || 0;
}

/** Absolute scale (1 = one photo pixel per screen pixel) at fit. */
function fitScaleAbs() {
  const full = dispFullW();
  return full ? imgBox().w / full : 1;
}

const panned = () => !isFitZoom(zoomS) || rotDeg() !== 0;

function visLeft() {
  return panned() ? panX : imgBox().left;
}

function visTop() {
  return panned() ? panY : imgBox().top;
}

function applyZoom() {
  if (!mainImg) return;
  mainImg.style.transform = zoomTransform(rotDeg(), zoomS, panX, panY, imgBox());
  syncAfLayer();
}

function clampPan() {
  panX = clampAxis(panX, visW(), stageW());
  panY = clampAxis(panY, visH(), stageH());
}

const kbd = (key) => `<kbd>${key}</kbd>`;
const FIT_BTN_BACK_TITLE = '全体表示に戻す (F／ダブルクリック)';

function syncZoomBtn() {
  const inZoom = zoomedIn();
  if (stage) {
    stage.classList.toggle('zoomed', inZoom);
    stage.style.touchAction = inZoom ? 'none' : 'pan-y';
  }
  const btn = $('btnFit');
  if (inZoom) {
    const abs = zoomS * fitScaleAbs();
    if (abs > 0 && Number.isFinite(abs)) lastZoomAbs = abs;
  }
  if (btn) {
    if (inZoom) {
      const p = Math.round(zoomS * fitScaleAbs() * 100);
      btn.innerHTML = `${p === 100 ? '等倍 100%' : `拡大 ${p}%`} ${kbd('F')}`;
      btn.title = FIT_BTN_BACK_TITLE;
    } else if (zoomS < FIT_BAND_LO) {
      btn.innerHTML = `縮小 ${Math.round(zoomS * fitScaleAbs() * 100)}% ${kbd('F')}`;
      btn.title = FIT_BTN_BACK_TITLE;
    } else {
      btn.innerHTML = `全体表示 ${kbd('F')}`;
      const t = lastZoomAbs ? Math.round(lastZoomAbs * 100) : 100;
      btn.title = `拡大する (F／ダブルクリック)：${t === 100 ? '等倍 100%' : `${t}%`}まで拡大します`;
    }
    btn.classList.toggle('active', !isFitZoom(zoomS));
  }
  updateDragRegion();
}

function setFit() {
  zoomS = 1;
  if (rotDeg() && mainImg && mainImg.offsetWidth) {
    panX = (stageW() - visW()) / 2;
    panY = (stageH() - visH()) / 2;
    applyZoom();
  } else {
    panX = 0;
    panY = 0;
    if (mainImg) mainImg.style.transform = '';
  }
  if (stage) stage.classList.remove('panning');
  syncZoomBtn();
  syncAfLayer();
  updateAfMarker();
}

/** Zooms to ns (relative to fit) with image fraction (fx, fy) at stage point (sx, sy). */
function setZoomRel(ns, fx, fy, sx, sy) {
  const box = imgBox();
  if (!box.w) return;
  zoomS = ns;
  const pan = panForPoint(rotDeg(), ns, fx, fy, sx, sy, box.w, box.h);
  panX = pan.x;
  panY = pan.y;
  clampPan();
  applyZoom();
  syncZoomBtn();
  updateAfMarker();
}

/** The image fraction under stage point (cx, cy); not clamped. */
function cursorFractions(cx, cy) {
  const box = imgBox();
  return fractionsAt(rotDeg(), zoomS, cx - visLeft(), cy - visTop(), box.w, box.h);
}

/** Zooms to absolute scale abs with (fx, fy) at the stage centre and raises the resolution at once. */
function setZoomAbs(abs, fx, fy) {
  const f = fitScaleAbs();
  if (!f) return;
  const ns = abs / f;
  if (ns <= FIT_BAND_HI) {
    setFit();
    return;
  }
  setZoomRel(ns, fx, fy, stageW() / 2, stageH() / 2);
  ensureResolution();
}

function toggleFit() {
  toggleFitAt(0.5, 0.5);
}

function toggleFitAt(fx, fy) {
  const item = current();
  if (!item || !hasDisp(item)) return;
  if (!isFitZoom(zoomS)) {
    setFit();
    return;
  }
  if (!imgBox().w) return;
  const clamp01 = (v) => Math.min(1, Math.max(0, v));
  setZoomAbs(lastZoomAbs || 1, clamp01(fx), clamp01(fy));
}

function rotateCurrent(dir) {
  const item = current();
  if (!item || !hasDisp(item)) {
    toast('回転は写真を表示中のとき使えます', true);
    return;
  }
  const deg = (rotOf(item) + (dir > 0 ? 90 : 270)) % 360;
  if (deg) rotMap.set(item.key, deg);
  else rotMap.delete(item.key);
  applyRotFitConstraints();
  setFit();
  updateLoupe();
  toast(dir > 0
    ? '↻ 表示を右へ90°回転しました（ファイルは変更されません）'
    : '↺ 表示を左へ90°回転しました（ファイルは変更されません）');
}

/** Zooms to 100 % on the focus point; the fit/zoom toggle keeps its own target. */
function zoomToFocus() {
  const item = current();
  if (!item || !hasDisp(item)) {
    toast('ピント位置ズームは写真を表示中のとき使えます', true);
    return;
  }
  if (item.af === undefined) {
    toast('EXIFを読み込み中です。少し待ってからもう一度押してください', true);
    return;
  }
  const center = afFocusCenter(item);
  if (!center) {
    toast(item.afInfo && !item.afInfo.hasCoords
      ? 'AF情報はありますが未対応形式のため、ピント位置へズームできません'
      : 'この写真にはピント位置情報がありません', true);
    return;
  }
  if (!afOn) {
    afOn = true;
    const btn = $('btnAf');
    if (btn) btn.classList.add('active');
  }
  if (!imgBox().w) {
    toast('画像の読み込み中です。少し待ってからもう一度押してください', true);
    return;
  }
  const keep = lastZoomAbs;
  setZoomAbs(1, center.cx, center.cy);
  lastZoomAbs = keep;
  toast('ピント位置へ等倍ズームしました（Fキーで全体表示に戻ります）');
}

// ---- Pointer input on the stage ---------------------------------------------------------------

const insideButton = (target) => Boolean(target && typeof target.closest === 'function' && target.closest('button'));

/** Pointer position relative to the stage. */
function stagePoint(e) {
  const rect = stage.getBoundingClientRect();
  return { x: e.clientX - rect.left, y: e.clientY - rect.top };
}

function onStageWheel(e) {
  const item = current();
  if (!item || !hasDisp(item) || !mainImg || !mainImg.offsetWidth || !mainImg.naturalWidth) return;
  e.preventDefault();
  const p = stagePoint(e);
  const f = cursorFractions(p.x, p.y);
  const ns = wheelZoom(zoomS, wheelPixels(e.deltaY, e.deltaMode, stageH()), fitScaleAbs());
  if (ns === zoomS) return;
  if (ns === 1) {
    setFit();
    return;
  }
  setZoomRel(ns, f.fx, f.fy, p.x, p.y);
  requestResCheck();
}

function onStagePointerDown(e) {
  if (!zoomedIn() || insideButton(e.target)) return;
  if (e.button !== undefined && e.button !== 0) return;
  panDrag = { x: e.clientX, y: e.clientY, px: panX, py: panY };
  stage.classList.add('panning');
  try {
    stage.setPointerCapture(e.pointerId);
  } catch (_) {
    // capture is a convenience; the drag works without it
  }
}

function onStagePointerMove(e) {
  if (!panDrag) return;
  panX = panDrag.px + (e.clientX - panDrag.x);
  panY = panDrag.py + (e.clientY - panDrag.y);
  clampPan();
  applyZoom();
}

function onStagePointerUp() {
  panDrag = null;
  stage.classList.remove('panning');
}

function onStageDblClick(e) {
  if (insideButton(e.target)) return;
  if (!isFitZoom(zoomS)) {
    setFit();
    return;
  }
  const center = afFocusCenter(current());
  if (center) {
    toggleFitAt(center.cx, center.cy);
    return;
  }
  const box = imgBox();
  if (!box.w || !box.h) {
    toggleFit();
    return;
  }
  const p = stagePoint(e);
  const f = cursorFractions(p.x, p.y);
  toggleFitAt(f.fx, f.fy);
}

function onStageTouchStart(e) {
  tx = e.touches && e.touches.length ? e.touches[0].clientX : null;
}

function onStageTouchEnd(e) {
  if (tx === null) return;
  const start = tx;
  tx = null;
  if (zoomedIn()) return;
  const end = e.changedTouches && e.changedTouches.length ? e.changedTouches[0].clientX : start;
  const dx = end - start;
  if (Math.abs(dx) > SWIPE_MIN_PX) go(dx < 0 ? 1 : -1);
}

/** No focus change, caret or text selection on the photo; view mode at fit keeps it for the window drag. */
function onStageMouseDown(e) {
  if (insideButton(e.target)) return;
  if (desktopMode && document.body.classList.contains('view-mode') && isFitZoom(zoomS)) return;
  e.preventDefault();
}

function onWindowResize() {
  if (!isFitZoom(zoomS)) {
    clampPan();
    applyZoom();
  } else if (rotDeg()) {
    applyRotFitConstraints();
    setFit();
  }
  updateAfMarker();
  updateLoupe();
  requestResCheck();
}

// ---- Keys ----------------------------------------------------------------------------------------

/** Dialogs that take Escape and leave every other key alone while open. */
const BLOCKING_DIALOGS = [
  ['feedbackModal', () => closeFeedbackDialog()],
  ['bulkModal', () => (typeof closeBulkDialog === 'function' ? closeBulkDialog() : hideElement('bulkModal'))],
  ['delModal', () => (typeof closeDelDialog === 'function' ? closeDelDialog() : hideElement('delModal'))],
];

const jumpGroup = (dir) => { if (typeof goGroup === 'function') goGroup(dir); };

/** key value -> [action, default prevented] */
const KEY_ACTIONS = {
  ArrowRight: [() => go(1), true],
  ' ': [() => go(1), true],
  ArrowLeft: [() => go(-1), true],
  Backspace: [() => go(-1), true],
  PageDown: [() => go(10), true],
  PageUp: [() => go(-10), true],
  Home: [() => goTo(0), true],
  End: [() => goTo(viewList.length - 1), true],
  Insert: [() => toggleFav(), true],
  Enter: [() => toggleFav(), true],
  Delete: [() => toggleDelCand(), true],
  f: [() => toggleFit(), false],
  F: [() => toggleFit(), false],
  i: [() => toggleOverlay(), false],
  I: [() => toggleOverlay(), false],
  a: [() => toggleAf(), false],
  A: [() => toggleAf(), false],
  l: [() => toggleLoupe(), false],
  L: [() => toggleLoupe(), false],
  z: [() => zoomToFocus(), false],
  Z: [() => zoomToFocus(), false],
  r: [() => rotateCurrent(1), false],
  R: [() => rotateCurrent(-1), false],
  g: [() => jumpGroup(1), true],
  G: [() => jumpGroup(-1), true],
};

const TYPING_TAGS = ['INPUT', 'SELECT', 'TEXTAREA'];

function onKeyDown(e) {
  for (const [id, close] of BLOCKING_DIALOGS) {
    const modal = $(id);
    if (modal && !modal.hidden) {
      if (e.key === 'Escape') {
        e.preventDefault();
        close();
      }
      return;
    }
  }
  if (e.target && TYPING_TAGS.includes(e.target.tagName)) return;
  if (!viewList.length) return;
  if (e.key === 'Escape') {
    if (isSet(groupFilter) && typeof clearGroupFilter === 'function') {
      e.preventDefault();
      clearGroupFilter();
    }
    return;
  }
  if (!Object.prototype.hasOwnProperty.call(KEY_ACTIONS, e.key)) return;
  const [run, prevent] = KEY_ACTIONS[e.key];
  if (prevent) e.preventDefault();
  run();
}

/** A clicked button gives the focus back, so Space and Enter never act on it as well. */
function onDocumentClick(e) {
  const target = e.target;
  const btn = target && typeof target.closest === 'function' ? target.closest('button') : null;
  if (btn && document.activeElement === btn) btn.blur();
}

function wireZoomAndInput() {
  const click = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', fn); };
  click('btnFit', () => toggleFit());
  click('btnRotR', () => rotateCurrent(1));
  click('btnPRotR', () => rotateCurrent(1));
  click('btnRotL', () => rotateCurrent(-1));
  click('btnPRotL', () => rotateCurrent(-1));
  click('btnFocusZoom', () => zoomToFocus());
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('click', onDocumentClick);
  if (typeof window !== 'undefined') window.addEventListener('resize', onWindowResize);
  if (mainImg) mainImg.addEventListener('dragstart', (e) => e.preventDefault());
  if (!stage) return;
  stage.addEventListener('wheel', onStageWheel, { passive: false });
  stage.addEventListener('pointerdown', onStagePointerDown);
  stage.addEventListener('pointermove', onStagePointerMove);
  stage.addEventListener('pointerup', onStagePointerUp);
  stage.addEventListener('pointercancel', onStagePointerUp);
  stage.addEventListener('dblclick', onStageDblClick);
  stage.addEventListener('touchstart', onStageTouchStart, { passive: true });
  stage.addEventListener('touchend', onStageTouchEnd, { passive: true });
  stage.addEventListener('mousedown', onStageMouseDown);
}

// ---- EXIF displays, focus markers and loupe -----------------------------------------------------

// Puts the overlay, the EXIF table and the summary line into their loading state.
function showExifLoading(item) {}
// Fills the overlay, the EXIF table and the summary line from the display lines.
function showExifLines(item, lines) {}
// Redraws the focus markers for the zoom and pan.
function updateAfMarker() {}
// Switches the EXIF overlay on or off.
function toggleOverlay() {}
// Switches the focus markers on or off.
function toggleAf() {}
// Switches the loupe on or off.
function toggleLoupe() {}

const AF_AGGREGATE_THRESHOLD = 20;

/** The frames to draw for a photo: its display points, or one bounding frame for many; null without any. */
function afDisplayPoints(it) {
  const display = it && it.af && it.af.display;
  if (!display || !display.length) return null;
  if (display.length <= AF_AGGREGATE_THRESHOLD) return { pts: display, aggregated: false, count: display.length };
  let x0 = 1;
  let y0 = 1;
  let x1 = 0;
  let y1 = 0;
  for (const p of display) {
    x0 = Math.min(x0, p.x - p.w / 2);
    y0 = Math.min(y0, p.y - p.h / 2);
    x1 = Math.max(x1, p.x + p.w / 2);
    y1 = Math.max(y1, p.y + p.h / 2);
  }
  x0 = Math.max(0, x0);
  y0 = Math.max(0, y0);
  x1 = Math.min(1, x1);
  y1 = Math.min(1, y1);
  const frame = { x: (x0 + x1) / 2, y: (y0 + y1) / 2, w: Math.max(0.01, x1 - x0), h: Math.max(0.01, y1 - y0),
    focus: true, selected: false, aggregated: true };
  return { pts: [frame], aggregated: true, count: display.length };
}

/** Centre of the focused points (all points when none is focused), or of the bounding frame; null without points. */
function afFocusCenter(it) {
  const set = afDisplayPoints(it);
  if (!set) return null;
  if (set.aggregated) return { cx: set.pts[0].x, cy: set.pts[0].y, aggregated: true };
  const focused = set.pts.filter((p) => p.focus);
  const pts = focused.length ? focused : set.pts;
  const mean = (f) => pts.reduce((sum, p) => sum + f(p), 0) / pts.length;
  return { cx: mean((p) => p.x), cy: mean((p) => p.y), aggregated: false };
}

/** Lays the marker layer over the image's layout box with the image's transform. */
function syncAfLayer() {
  if (!afLayer || !mainImg || !mainImg.offsetWidth) return;
  const box = imgBox();
  afLayer.style.left = `${box.left}px`;
  afLayer.style.top = `${box.top}px`;
  afLayer.style.width = `${box.w}px`;
  afLayer.style.height = `${box.h}px`;
  afLayer.style.transform = mainImg.style.transform || '';
}
// Refreshes the focus-check loupe.
function updateLoupe() {}
// Switches the loupe off again when the favourites view switched it on.
function leaveFavLoupe() {}
