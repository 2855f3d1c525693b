// Image pipeline and filmstrip.
//
// The viewer shows a copy decoded at the stage's pixel size (the fit size);
// zooming swaps in larger copies and, near 100 %, the file itself. Neighbours
// are decoded ahead at fit size. How many images stay in memory follows a
// memory tier. Every decoded image and photo object URL lives in the caches
// below and is revoked by the rules of trimCaches and on a folder load.

// ---- Display source ----------------------------------------------------------

/** The photo's JPEG, else its extracted RAW preview, else null. */
function dispFile(item) {
  if (!item) return null;
  if (item.jpg) return item.jpg;
  return item.prevBlob || null;
}

function hasDisp(item) {
  return dispFile(item) !== null;
}

// Preview extraction is not built yet: a RAW-only photo settles as failed at
// once, so the viewer shows its failure text instead of waiting.
function extractRawPreview(item) {
  if (item.prevBlob === undefined) {
    item.prevBlob = null;
    item.prevFailed = true;
  }
  return Promise.resolve(item.prevBlob);
}

// ---- Memory tiers --------------------------------------------------------------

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

/** @type {number|null} */ let devMem = typeof runtimeHints.deviceMemory === 'number' ? runtimeHints.deviceMemory : null;
/** @type {number|null} */ let totalMemoryMB = null;
/** @type {number|null} */ let realMemGB = null;
let memGB = devMem !== null ? devMem : 4;
let autoTier = browserTier(devMem);
let cacheMode = 'auto';
let sizedCap = CACHE_PROFILES.low.fit;
let fullCap = CACHE_PROFILES.low.full;

/** Idle full-resolution decodes only without data saving, with 4 GB and 4 processors. */
function computeHeadroom() {
  const saveData = Boolean(runtimeHints.connection && runtimeHints.connection.saveData);
  const cores = runtimeHints.hardwareConcurrency || 4;
  return !saveData && memGB >= 4 && cores >= 4;
}
let headroom = computeHeadroom();

/** @returns {CacheProfile} */
function cacheProfile() {
  if (cacheMode !== 'auto' && CACHE_PROFILES[cacheMode]) return CACHE_PROFILES[cacheMode];
  return CACHE_PROFILES[autoTier];
}

function cacheModeText() {
  if (cacheMode !== 'auto') return TIER_NAMES[cacheMode] || '標準';
  const source = realMemGB !== null ? '実メモリ' : '端末メモリ';
  const gb = realMemGB !== null ? realMemGB : devMem;
  const amount = gb !== null ? `約${gb}GB` : '不明';
  return `おまかせ（${source} ${amount} → ${TIER_NAMES[autoTier]}相当）`;
}

/** Restores the saved cache mode; "mid" is only ever chosen automatically. */
function restoreCacheMode(kv) {
  if (['auto', 'low', 'std', 'high', 'max'].includes(kv.cacheMode)) cacheMode = kv.cacheMode;
}

function applyCacheProfile() {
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
  trimCaches();
}

/** The host's answer to total_memory_mb; anything but a positive number changes nothing. */
function onHostMemory(mb) {
  if (typeof mb !== 'number' || !Number.isFinite(mb) || mb <= 0) return;
  totalMemoryMB = mb;
  memGB = mb / 1024;
  realMemGB = Math.round(memGB * 10) / 10;
  autoTier = hostTier(mb);
  headroom = computeHeadroom();
  applyCacheProfile();
}

function askHostMemory() {
  if (!T || !T.invoke) return;
  T.invoke('total_memory_mb').then(onHostMemory, () => {});
}

// ---- Caches ------------------------------------------------------------------------

/** @typedef {{url: string, w: number, h: number, t: number}} SizedImage */

/** @type {Map<string, string>} */ let urlCache = new Map();
/** @type {Map<string, SizedImage>} */ let sizedCache = new Map();
/** @type {Map<string, {w: number, p: Promise<string|null>}>} */ let sizedPending = new Map();
/** @type {Map<string, HTMLImageElement>} */ let decodedCache = new Map();
/** @type {Map<string, {img: HTMLImageElement, t: number}>} */ let fullReady = new Map();
let lruClock = 0;
// Raised by every folder load: work started for an earlier folder stores nothing.
let cacheEpoch = 0;
let resTimer = null;
let idleFullId = null;
let preloadGen = 0;
let navDir = 0;

const SIZED_REUSE = 0.98; // a cached copy this close to the asked width is reused
const JPEG_QUALITY = 0.92;
const REPLACED_REVOKE_MS = 1500; // a replaced copy may still be on screen
const RES_CHECK_MS = 140;
const RES_ENOUGH = 1.03; // the bitmap is enough up to this much below the need
const RES_FULL = 0.97; // from this share of the full width the file itself is shown
const RES_STEP = 1.35; // step-ups overshoot the need so slow zooming rarely decodes
const IDLE_FULL_TIMEOUT_MS = 2500;
const IDLE_FULL_FALLBACK_MS = 700;
const PRELOAD_DELAY_MS = 50;
const PRELOAD_PARALLEL = 2;
const DECODED_MAX = 64;
const FIT_MIN_W = 320;
const HIDDEN_STAGE_W = 1280;

const nextStamp = () => { lruClock += 1; return lruClock; };
const devicePixelRatioOr1 = () => (typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1);
const hasObjectUrls = () => typeof URL !== 'undefined' && typeof URL.createObjectURL === 'function';
const revokeUrl = (url) => { if (url && hasObjectUrls()) URL.revokeObjectURL(url); };

/** Object URL of the display source itself (full resolution), made once per photo. */
async function urlFor(item) {
  if (urlCache.has(item.key)) return urlCache.get(item.key);
  const src = dispFile(item);
  if (!src || !hasObjectUrls()) return null;
  const epoch = cacheEpoch;
  let blob;
  try {
    blob = await fileBlob(src);
  } catch (_) {
    return null;
  }
  if (epoch !== cacheEpoch) return null;
  // Another call may have finished first while the bytes were read.
  if (urlCache.has(item.key)) return urlCache.get(item.key);
  const url = URL.createObjectURL(blob);
  urlCache.set(item.key, url);
  return url;
}

/** Revokes every photo object URL of the caches. */
function revokeCachedUrls() {
  for (const url of urlCache.values()) revokeUrl(url);
  for (const sc of sizedCache.values()) revokeUrl(sc.url);
}

function cancelIdleFull() {
  if (!idleFullId) return;
  if (idleFullId.idle !== undefined) cancelIdleCallback(idleFullId.idle);
  else clearTimeout(idleFullId.timer);
  idleFullId = null;
}

/** Empties every cache for a new folder and forgets the navigation direction. */
function clearImageCaches() {
  cacheEpoch += 1;
  preloadGen += 1;
  clearTimeout(resTimer);
  resTimer = null;
  urlCache = new Map();
  sizedCache = new Map();
  sizedPending = new Map();
  decodedCache = new Map();
  fullReady = new Map();
  navDir = 0;
}

// ---- Fit-size decoding ---------------------------------------------------------------

/** Bitmap width for showing the photo fitted to the stage. */
function fitTargetW(item) {
  const sw = stage ? stage.clientWidth || 0 : 0;
  const sh = stage ? stage.clientHeight || 0 : 0;
  const turned = item && (rotOf(item) === 90 || rotOf(item) === 270);
  const w = (turned ? Math.max(sw, sh) : sw) || HIDDEN_STAGE_W;
  let t = Math.ceil(w * devicePixelRatioOr1());
  if (item && item.fullW) t = Math.min(t, item.fullW);
  return Math.max(FIT_MIN_W, t);
}

/** The host's image service in the desktop build; null in the browser build. */
function hostImages() {
  const image = typeof HOST_API !== 'undefined' && HOST_API ? HOST_API.image : null;
  return image && typeof image.render === 'function' && typeof image.renderBytes === 'function' ? image : null;
}

/** Whether sized copies can be made: by the host, else by the page's own decoder. */
function canRenderSized() {
  return hasObjectUrls() && (hostImages() !== null || typeof createImageBitmap === 'function');
}

/**
 * Decodes the display source at targetW wide (orientation applied) and
 * re-encodes it as a JPEG object URL; null when this cannot be done. The one
 * place that turns a photo into a sized bitmap: the host decodes where it
 * offers to, the page otherwise.
 * @returns {Promise<{url: string, w: number, h: number}|null>}
 */
function renderSized(item, targetW) {
  const images = hostImages();
  return images ? renderSizedOnHost(images, item, targetW) : renderSizedInPage(item, targetW);
}

/**
 * A whole file of an opened folder goes by path; anything else as bytes. A busy
 * host rejects with its "busy" error (the photo stays as it is, and the next
 * show asks again); any other failure is a failed decode (null).
 */
async function renderSizedOnHost(images, item, targetW) {
  const src = dispFile(item);
  if (!src || !hasObjectUrls()) return null;
  const options = { width: targetW, quality: JPEG_QUALITY };
  let out;
  try {
    const wholeFile = src instanceof HostFile && src.start === 0 && src.end === src.fileSize;
    const bytes = wholeFile ? null : await (await fileBlob(src)).arrayBuffer();
    out = await whenHostIsFree(() => (wholeFile ? images.render(src.path, options) : images.renderBytes(bytes, options)));
  } catch (error) {
    if (error && error.code === 'busy') throw error;
    return null; // refused or undecodable: a failed decode
  }
  if (!out || !out.jpeg || !out.jpeg.length || !out.width || !out.height) return null;
  // The host never enlarges: a copy narrower than asked is the whole picture,
  // so its size caps later requests instead of asking for the same copy again.
  if (out.width < targetW && !item.fullW) {
    item.fullW = out.width;
    item.fullH = out.height;
  }
  return { url: URL.createObjectURL(new Blob([out.jpeg], { type: 'image/jpeg' })), w: out.width, h: out.height };
}

const HOST_BUSY_TRIES = 4;
const HOST_BUSY_BACKOFF_MS = 150;

/** Calls the host, and again after a growing pause while it answers "busy". */
async function whenHostIsFree(call) {
  for (let tries = 1; ; tries += 1) {
    try {
      return await call();
    } catch (error) {
      if (!error || error.code !== 'busy' || tries >= HOST_BUSY_TRIES) throw error;
      await new Promise((resolve) => setTimeout(resolve, HOST_BUSY_BACKOFF_MS * tries));
    }
  }
}

async function renderSizedInPage(item, targetW) {
  const src = dispFile(item);
  if (!src || typeof createImageBitmap !== 'function' || !hasObjectUrls()) return null;
  let bitmap;
  try {
    bitmap = await createImageBitmap(await fileBlob(src),
      { resizeWidth: targetW, resizeQuality: 'high', imageOrientation: 'from-image' });
  } catch (_) {
    return null;
  }
  const canvas = document.createElement('canvas');
  const w = bitmap.width;
  const h = bitmap.height;
  try {
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    if (!ctx || typeof canvas.toBlob !== 'function') return null;
    ctx.drawImage(bitmap, 0, 0);
  } finally {
    bitmap.close();
  }
  const blob = await new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY);
    } catch (_) {
      resolve(null);
    }
  });
  canvas.width = 0; // releases the canvas's pixels now
  if (!blob || !blob.size) return null;
  return { url: URL.createObjectURL(blob), w, h };
}

/** Object URL of a copy at least about targetW wide, or null; rejects while the host is busy. */
function decodeSized(item, targetW) {
  const sc = sizedCache.get(item.key);
  if (sc && sc.w >= SIZED_REUSE * targetW) {
    sc.t = nextStamp();
    return Promise.resolve(sc.url);
  }
  const pending = sizedPending.get(item.key);
  if (pending && pending.w >= targetW) return pending.p;
  if (!canRenderSized() || !hasDisp(item)) return Promise.resolve(null);
  const epoch = cacheEpoch;
  const record = { w: targetW, p: null };
  record.p = renderSized(item, targetW).then((result) => storeSized(item, record, result, epoch), (error) => {
    if (sizedPending.get(item.key) === record) sizedPending.delete(item.key);
    throw error;
  });
  sizedPending.set(item.key, record);
  return record.p;
}

function storeSized(item, record, result, epoch) {
  if (epoch !== cacheEpoch) {
    if (result) revokeUrl(result.url);
    return null;
  }
  if (sizedPending.get(item.key) === record) sizedPending.delete(item.key);
  if (!result) return null;
  const cached = sizedCache.get(item.key);
  if (cached && cached.w >= result.w) {
    revokeUrl(result.url);
    cached.t = nextStamp();
    return cached.url;
  }
  sizedCache.set(item.key, { url: result.url, w: result.w, h: result.h, t: nextStamp() });
  decodedCache.delete(item.key);
  trimCaches();
  if (cached) setTimeout(() => revokeUrl(cached.url), REPLACED_REVOKE_MS);
  return result.url;
}

// ---- Resolution while zoomed ------------------------------------------------------------

function requestResCheck() {
  clearTimeout(resTimer);
  resTimer = setTimeout(() => {
    resTimer = null;
    ensureResolution();
  }, RES_CHECK_MS);
}

/** The bitmap width the present zoom needs. */
function neededBmpW() {
  const turned = rotDeg() === 90 || rotDeg() === 270;
  const shown = turned ? mainImg.offsetHeight : mainImg.offsetWidth;
  return Math.ceil(shown * zoomS * devicePixelRatioOr1());
}

/**
 * The photo's own pixel width: fullW, else the natural width of its file once
 * decoded at full size (main image or idle decode); 0 while unknown.
 */
function knownSourceW(item) {
  if (item.fullW) return item.fullW;
  if (urlCache.has(item.key) && mainImg.src === urlCache.get(item.key) && mainImg.naturalWidth) return mainImg.naturalWidth;
  const idle = fullReady.get(item.key);
  return idle && idle.img.naturalWidth ? idle.img.naturalWidth : 0;
}

function ensureResolution() {
  const item = current();
  if (!item || !hasDisp(item) || !mainImg || !mainImg.offsetWidth || !mainImg.naturalWidth) return;
  const need = neededBmpW();
  if (need <= RES_ENOUGH * mainImg.naturalWidth) return;
  // Without the photo's own width a step could ask for far more pixels than
  // the file has; the file itself is never larger than its own size.
  const sourceW = knownSourceW(item);
  if (!sourceW || need >= RES_FULL * sourceW) {
    loadFull(item);
    return;
  }
  decodeSized(item, Math.min(Math.ceil(need * RES_STEP), sourceW)).then((url) => {
    if (current() !== item) return;
    if (!url) {
      loadFull(item);
      return;
    }
    const sc = sizedCache.get(item.key);
    if (sc && sc.w > mainImg.naturalWidth && mainImg.src !== url) mainImg.src = url;
  }, () => {}); // busy: the present copy stays; the next check asks again
}

/** Shows the full display file in the main image. */
function loadFull(item) {
  urlFor(item).then((url) => {
    if (url && current() === item && mainImg.src !== url) mainImg.src = url;
  });
}

// ---- Idle full-resolution decode and warming ---------------------------------------------

function scheduleIdleFull(item) {
  cancelIdleFull();
  if (!headroom || !item || !hasDisp(item)) return;
  const run = () => {
    idleFullId = null;
    idleFullDecode(item);
  };
  if (typeof requestIdleCallback === 'function') {
    idleFullId = { idle: requestIdleCallback(run, { timeout: IDLE_FULL_TIMEOUT_MS }) };
  } else {
    idleFullId = { timer: setTimeout(run, IDLE_FULL_FALLBACK_MS) };
  }
}

function decodingImage(url) {
  const img = document.createElement('img');
  img.decoding = 'async';
  img.src = url;
  if (typeof img.decode === 'function') img.decode().catch(() => {});
  return img;
}

async function idleFullDecode(item) {
  if (current() !== item || fullReady.has(item.key)) return;
  const url = await urlFor(item);
  if (!url || current() !== item || fullReady.has(item.key)) return;
  fullReady.set(item.key, { img: decodingImage(url), t: nextStamp() });
  trimCaches();
}

/** Asks the browser to decode a photo's fit-size copy ahead of its showing. */
function warmDecoded(key, url) {
  if (!url || decodedCache.has(key)) return;
  decodedCache.set(key, decodingImage(url));
}

// ---- Trimming ----------------------------------------------------------------------------

const stampOf = (key) => {
  const sc = sizedCache.get(key);
  return sc && sc.t ? sc.t : 0;
};

function trimCaches() {
  const cur = current();
  const keep = cur ? cur.key : null;
  for (const [key, url] of urlCache) {
    if (key === keep) continue;
    revokeUrl(url);
    urlCache.delete(key);
  }
  let excess = sizedCache.size - sizedCap;
  if (excess > 0) {
    const oldest = [...sizedCache.keys()].filter((k) => k !== keep).sort((a, b) => stampOf(a) - stampOf(b));
    for (const key of oldest.slice(0, excess)) {
      revokeUrl(sizedCache.get(key).url);
      sizedCache.delete(key);
      decodedCache.delete(key);
    }
  }
  for (const key of decodedCache.keys()) if (!sizedCache.has(key)) decodedCache.delete(key);
  const decodedCap = Math.min(sizedCap, DECODED_MAX);
  if (decodedCache.size > decodedCap) {
    const oldest = [...decodedCache.keys()].sort((a, b) => stampOf(a) - stampOf(b));
    for (const key of oldest.slice(0, decodedCache.size - decodedCap)) if (key !== keep) decodedCache.delete(key);
  }
  excess = fullReady.size - fullCap;
  if (excess > 0) {
    const oldest = [...fullReady.entries()].filter(([k]) => k !== keep).sort((a, b) => (a[1].t || 0) - (b[1].t || 0));
    for (const [key] of oldest.slice(0, excess)) fullReady.delete(key);
  }
}

// ---- Preloading ------------------------------------------------------------------------

/** Offsets from the current photo, nearest first, the travel direction's side first at each distance. */
function preloadOffsets(profile, dir) {
  const offsets = [];
  for (let d = 1; d <= Math.max(profile.ahead, profile.behind); d += 1) {
    const forward = d <= profile.ahead ? d : null;
    const back = d <= profile.behind ? -d : null;
    for (const o of dir === -1 ? [back, forward] : [forward, back]) if (o !== null) offsets.push(o);
  }
  return offsets;
}

function preloadAround() {
  preloadGen += 1;
  const gen = preloadGen;
  const queue = preloadOffsets(cacheProfile(), navDir)
    .map((o) => viewList[curIdx + o])
    .filter((it) => it && (it.jpg || it.raws.length));
  trimCaches();
  if (!queue.length) return;
  setTimeout(() => {
    if (gen === preloadGen) runPreloadQueue(queue, gen);
  }, PRELOAD_DELAY_MS);
}

async function preloadOne(item, gen) {
  if (!item.jpg) {
    const preview = await extractRawPreview(item);
    if (!preview || gen !== preloadGen) return;
  }
  const url = await decodeSized(item, fitTargetW(item));
  if (url && gen === preloadGen) warmDecoded(item.key, url);
}

/** Works through the queue with PRELOAD_PARALLEL photos at once; a newer generation drops the rest. */
function runPreloadQueue(queue, gen) {
  let next = 0;
  let active = 0;
  const startMore = () => {
    while (active < PRELOAD_PARALLEL && next < queue.length) {
      const item = queue[next];
      next += 1;
      active += 1;
      preloadOne(item, gen).catch(() => {}).then(() => {
        active -= 1;
        if (gen !== preloadGen) return;
        if (next < queue.length) startMore();
        else if (active === 0) trimCaches();
      });
    }
  };
  startMore();
}

// ---- Filmstrip -----------------------------------------------------------------------------

// Redraws the filmstrip for the view list.
function renderFilmstrip() {}

/** Moves the current and mark classes over the existing tiles. */
function syncFilmActive() {
  if (!filmstrip || typeof filmstrip.querySelectorAll !== 'function') return;
  const cur = current();
  for (const tile of filmstrip.querySelectorAll('.thumb[data-key]')) {
    const key = tile.dataset.key;
    tile.classList.toggle('current', Boolean(cur) && key === cur.key);
    tile.classList.toggle('picked', picked.has(key));
    tile.classList.toggle('delcand', delCand.has(key));
  }
}
