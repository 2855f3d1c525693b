// Culling marks and file output.

// ---- Mark sets and name ledgers ----------------------------------------------
// A mark belongs to a photo key, so a JPEG and its RAW files share it. The sets
// hold loaded photos only; the ledgers outlive loads, so a mark comes back when
// the same base name is opened again while the page stays open.

// Sets of photo keys (key -> true), ordered by insertion.
/** @type {Map<string, true>} */ let picked = new Map();
/** @type {Map<string, true>} */ let pickedNames = new Map();
/** @type {Map<string, true>} */ let delCand = new Map();
/** @type {Map<string, true>} */ let delCandNames = new Map();
/** @type {Map<string, true>} */ let favPreloadNames = new Map();
let viewMode = 'all';

/** Marking again moves a key to the end of a set. */
function setKey(set, key, on) {
  set.delete(key);
  if (on) set.set(key, true);
}

/** @param {string} key @param {boolean} on */
function favSet(key, on) {
  setKey(picked, key, on);
  setKey(pickedNames, key, on);
  if (!on) favPreloadNames.delete(key);
  scheduleFavAutoSave();
}

/** @param {string} key @param {boolean} on */
function delSet(key, on) {
  setKey(delCand, key, on);
  setKey(delCandNames, key, on);
}

function toggleFav() {
  const it = current();
  if (!it) return;
  if (picked.has(it.key)) {
    favSet(it.key, false);
    toast(`お気に入りを解除しました：${it.base}`);
  } else {
    favSet(it.key, true);
    toast(`★ お気に入りに登録しました：${it.base}`);
  }
  afterFavChange();
}

function toggleDelCand() {
  const it = current();
  if (!it) return;
  if (delCand.has(it.key)) {
    delSet(it.key, false);
    toast(`削除候補から外しました：${it.base}`);
  } else {
    delSet(it.key, true);
    toast(`🗑 削除候補に入れました：${it.base}`);
  }
  afterDelChange();
}

/** In the favourites view an un-marked photo leaves the view; the one moving up becomes current. */
function afterFavChange() {
  if (viewMode === 'fav') applyFilter();
  else showCurrent(true);
}

function afterDelChange() {
  showCurrent(true);
}

function markViewButtons(mode) {
  const all = $('btnViewAll');
  const fav = $('btnViewFav');
  if (all) all.classList.toggle('active', mode === 'all');
  if (fav) fav.classList.toggle('active', mode === 'fav');
}

/** @param {'all'|'fav'} mode */
function setViewMode(mode) {
  if (mode === viewMode) return;
  viewMode = mode;
  logOp(`表示切替：${mode === 'fav' ? 'お気に入りのみ' : 'すべて表示'}`);
  markViewButtons(mode);
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  if (mode === 'fav') {
    groupFilter = null;
    if (!cur || !picked.has(cur.key)) curIdx = 0;
    // The loupe arrives with the viewer; until then the view works without it.
    if (typeof enterFavLoupe === 'function') enterFavLoupe();
    applyFilter(keepKey);
    renderBursts();
    toast(picked.size
      ? '★ お気に入りのみ表示（🔍 ピントチェック小窓 ON）'
      : 'お気に入りはまだありません。Insertで登録してください');
  } else {
    leaveFavLoupe();
    applyFilter(keepKey);
    renderBursts();
  }
  updateLoupe();
}

/** "（JPG+RAW）", "（JPG）" or "（RAWのみ）". */
function markListComposition(it) {
  const comp = compOf(it);
  if (comp === 'jpgraw') return '（JPG+RAW）';
  if (comp === 'jpg') return '（JPG）';
  return '（RAWのみ）';
}

const MARK_LISTS = {
  fav: { listId: 'pickedList', icon: '★', colour: 'var(--accent2)', keyName: 'Insert' },
  del: { listId: 'delList', icon: '🗑', colour: 'var(--red)', keyName: 'Delete' },
};

/** One row: icon, the photo's name (a click shows it) and the button that un-marks it. */
function markListRow(kind, it) {
  const look = MARK_LISTS[kind];
  const row = document.createElement('div');
  row.className = 'picked-item';
  const icon = document.createElement('span');
  icon.textContent = look.icon;
  icon.style.color = look.colour;
  const name = document.createElement('span');
  name.className = 'name nm';
  name.textContent = it.base + markListComposition(it);
  name.title = 'クリックでこの写真へジャンプ';
  name.addEventListener('click', () => jumpToKey(it.key));
  const off = document.createElement('button');
  off.type = 'button';
  off.textContent = '外す';
  off.addEventListener('click', () => {
    if (kind === 'fav') {
      favSet(it.key, false);
      afterFavChange();
      toast('お気に入りを解除しました');
    } else {
      delSet(it.key, false);
      afterDelChange();
      toast('削除候補から外しました');
    }
  });
  row.append(icon, name, off);
  return row;
}

/** @param {'fav'|'del'} kind @param {Map<string, true>} set */
function renderMarkList(kind, set) {
  const look = MARK_LISTS[kind];
  const box = $(look.listId);
  if (!box) return;
  if (!set.size) {
    box.innerHTML = `<p style="margin:0">まだありません。写真を表示して <kbd>${look.keyName}</kbd> を押してください。</p>`;
    return;
  }
  const byKey = new Map(items.map((it) => [it.key, it]));
  box.textContent = '';
  for (const key of set.keys()) {
    const it = byKey.get(key);
    if (it) box.append(markListRow(kind, it));
  }
}

function renderPickedList() {
  renderMarkList('fav', picked);
}

function renderDelList() {
  renderMarkList('del', delCand);
}

// Fills and shows the sidebar notice on how favourites can be copied.
function showCopyNotice() {}

// ---- Favourites list file ---------------------------------------------------------
// kivrana-favorites.txt in the opened folder: one favourite per line, its file
// names separated by TAB (JPEG first), CR LF between lines, UTF-8 without BOM.
// Saves are queued one after another, so a later save never loses to an
// earlier one finishing last, and each goes only to the folder whose photos
// are loaded: a staged load switches rootPath before its photos replace the
// old ones, and the old favourites must not land in the new folder's file.

const FAV_LIST_NAME = 'kivrana-favorites.txt';
const FAV_LIST_NAME_OLD = 'お気に入り一覧.txt';
const FAV_SAVE_DELAY_MS = 400;
const DOWNLOAD_URL_LIFE_MS = 2000;
const TEXT_TYPE = 'text/plain;charset=utf-8';
/** The most bytes a list file is read with; real lists are a few hundred KB at most. */
const FAV_LIST_MAX_BYTES = 4 * 1024 * 1024;
/** Names holding these cannot be stored: they separate the names and lines of the file. */
const FAV_LIST_SEPARATOR_RE = /[\t\r\n]/;

let favRestoring = false;
/** Favourites the last list text left out, their names holding a separator. */
let favListLeftOut = 0;
/** The left-out count the last toast named, so auto-saves name each new count once. */
let favLeftOutShown = 0;
/** @type {ReturnType<typeof setTimeout>|null} */ let favSaveTimer = null;
/**
 * The folder whose photos are loaded, set when an opening hands them over:
 * {path} in the desktop build, {handle} in the browser build.
 * @type {{path?: string, handle?: any}|null}
 */
let favListFolder = null;
/**
 * Names by key of the list read before a staged load; kept in saves for photos not read yet.
 * @type {Map<string, string[]>}
 */
let favListPending = new Map();
/** The last queued list write; each write starts after the one before it ends. */
let favSaveChain = Promise.resolve();

function favFolderWritable() {
  if (desktopMode) return Boolean(rootPath) && Boolean(hostFs('writeTextFile'));
  return Boolean(rootHandle) && rootWritable;
}

/** Where a list save goes now, or null while the loaded photos are not the open folder's. */
function favSaveFolder() {
  if (!favFolderWritable() || !favListFolder) return null;
  if (desktopMode) return favListFolder.path === rootPath ? { path: rootPath } : null;
  return favListFolder.handle === rootHandle ? { handle: rootHandle } : null;
}

/** The file names of a photo, JPEG first, then its RAW files in order. */
function photoFileNames(it) {
  const names = it.jpg ? [it.jpg.name] : [];
  for (const raw of it.raws) names.push(raw.name);
  return names;
}

/**
 * The list file's content for the current favourites. While a staged load is
 * still reading, the lines of listed photos not read yet are kept. A photo
 * whose names hold a TAB, CR or LF is left out (counted in favListLeftOut):
 * read back, its name would split into the names of other photos.
 */
function favListText() {
  const byKey = new Map(items.map((it) => [it.key, it]));
  const lines = [];
  favListLeftOut = 0;
  for (const key of picked.keys()) {
    const it = byKey.get(key);
    const names = it ? photoFileNames(it) : [];
    if (names.some((name) => FAV_LIST_SEPARATOR_RE.test(name))) favListLeftOut += 1;
    else if (names.length) lines.push(names.join('\t'));
  }
  if (byteLoad.active) {
    for (const [key, names] of favListPending) {
      if (!byKey.has(key) && favPreloadNames.has(key)) lines.push(names.join('\t'));
    }
  }
  return lines.join('\r\n');
}

function scheduleFavAutoSave() {
  if (favRestoring || !favSaveFolder()) return;
  if (favSaveTimer !== null) clearTimeout(favSaveTimer);
  favSaveTimer = setTimeout(() => {
    favSaveTimer = null;
    saveFavListToFolder();
  }, FAV_SAVE_DELAY_MS);
}

/**
 * Runs write after every write queued before it.
 * @template R @param {() => Promise<R>} write @returns {Promise<R>}
 */
function queueFavWrite(write) {
  const run = favSaveChain.then(write, write);
  favSaveChain = run.then(() => {}, () => {});
  return run;
}

/** Creates or replaces a file in a folder handle; a failed write leaves the old file. */
async function writeHandleText(dirHandle, name, text) {
  const fileHandle = await dirHandle.getFileHandle(name, { create: true });
  const stream = await fileHandle.createWritable();
  try {
    await stream.write(new Blob([text], { type: TEXT_TYPE }));
    await stream.close();
  } catch (err) {
    try { await stream.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
}

/** @param {{path?: string, handle?: any}} folder */
function writeFavListTo(folder, text) {
  if (folder.path) return T.fs.writeTextFile(joinPath(folder.path, FAV_LIST_NAME), text);
  return writeHandleText(folder.handle, FAV_LIST_NAME, text);
}

/** Queues the list of this moment for the loaded photos' folder; a failure shows the error toast. */
function saveFavListToFolder() {
  const folder = favSaveFolder();
  if (!folder) return favSaveChain;
  const text = favListText();
  const leftOut = favListLeftOut;
  return queueFavWrite(() => writeFavListTo(folder, text))
    .then(() => {
      if (leftOut > 0 && leftOut !== favLeftOutShown) toast(favLeftOutNote(leftOut), true);
      favLeftOutShown = leftOut;
    })
    .catch(() => toast('お気に入り一覧を保存できませんでした', true));
}

/** @param {number} count favourites left out of the list file */
function favLeftOutNote(count) {
  return `改行やタブを含む名前の写真${count}件は一覧に保存できませんでした`;
}

/**
 * Writes a pending change at once (before another folder opens or the window
 * closes); the promise ends when every queued write has ended.
 */
function flushFavListSave() {
  if (favSaveTimer !== null) {
    clearTimeout(favSaveTimer);
    favSaveTimer = null;
    saveFavListToFolder();
  }
  return favSaveChain;
}

/**
 * Hands the text out as a file. The desktop build asks where to save it in the
 * host's save dialog (there is no download there); the browser downloads it.
 * @returns {Promise<{mode: 'download'}|{mode: 'cancelled'}|{mode: 'failed'}>}
 */
async function offerDownload(name, text) {
  if (desktopMode) {
    if (!T || !T.dialog || typeof T.dialog.saveText !== 'function') return { mode: 'failed' };
    try {
      const saved = await T.dialog.saveText(text, { defaultName: name, title: '一覧を .txt で保存' });
      return saved ? { mode: 'download' } : { mode: 'cancelled' };
    } catch (_) {
      return { mode: 'failed' };
    }
  }
  const url = URL.createObjectURL(new Blob([text], { type: TEXT_TYPE }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
  return { mode: 'download' };
}

/**
 * Writes a text file into the root of the opened folder, else offers it as a download.
 * @returns {Promise<{mode: 'folder', folder: string}|{mode: 'download'|'cancelled'|'failed'}>}
 */
async function saveTextAuto(name, text) {
  if (desktopMode && rootPath && hostFs('writeTextFile')) {
    try {
      await T.fs.writeTextFile(joinPath(rootPath, name), text);
      return { mode: 'folder', folder: splitPath(rootPath).name || rootPath };
    } catch (_) { /* offered as a download */ }
  }
  if (!desktopMode && rootHandle && rootWritable) {
    try {
      await writeHandleText(rootHandle, name, text);
      return { mode: 'folder', folder: rootName || rootHandle.name || '開いているフォルダ' };
    } catch (_) { /* offered as a download */ }
  }
  return offerDownload(name, text);
}

/**
 * The names of a list by key, in their first order: TAB- or line-separated
 * file names, or bare base names; a BOM, blanks and empty lines do not count.
 * @returns {Map<string, string[]>}
 */
function parseFavLines(text) {
  const byKey = new Map();
  for (const line of String(text).split('\n')) {
    for (const raw of line.replace(/\r$/, '').split('\t')) {
      const name = raw.trim();
      const key = baseOf(name).toLowerCase();
      if (!key) continue;
      if (!byKey.has(key)) byKey.set(key, []);
      const names = byKey.get(key);
      if (!names.includes(name)) names.push(name);
    }
  }
  return byKey;
}

/** @returns {Map<string, true>} the wanted photo keys */
function parseFavWant(text) {
  return new Map([...parseFavLines(text).keys()].map((key) => [key, true]));
}

/** Remembers wanted keys for photos still to come, without marking or saving. */
function rememberFavWant(want) {
  for (const key of want.keys()) {
    favPreloadNames.set(key, true);
    pickedNames.set(key, true);
  }
}

/** Marks the loaded photos a list names; never writes the list file. */
function applyFavListText(text) {
  const want = parseFavWant(text);
  let restored = 0;
  let already = 0;
  favRestoring = true;
  try {
    rememberFavWant(want);
    for (const it of items) {
      if (!want.has(it.key)) continue;
      if (picked.has(it.key)) {
        already += 1;
      } else {
        favSet(it.key, true);
        restored += 1;
      }
    }
  } finally {
    favRestoring = false;
  }
  if (restored > 0) afterFavChange();
  return { restored, already };
}

/** @returns {Promise<string>} the file's text as UTF-8 */
function readFileText(file) {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file, 'utf-8');
  });
}

/** The new name in any letter case wins over the old name, which must match exactly. */
function findFavListFile(files) {
  const list = Array.from(files || []);
  return list.find((f) => f.name === FAV_LIST_NAME)
    || list.find((f) => String(f.name).toLowerCase() === FAV_LIST_NAME)
    || list.find((f) => f.name === FAV_LIST_NAME_OLD)
    || null;
}

async function preloadFavFromFile(file) {
  try {
    rememberFavWant(parseFavWant(await readFileText(file)));
  } catch (_) { /* no list */ }
}

function restoredToast(prefix, name, restored) {
  if (restored > 0) toast(`📥 ${prefix}「${name}」からお気に入りを自動で復元しました：${restored}件`);
}

/** A re-apply started for one opening applies nothing once another has begun. */
function openingToken() {
  return desktopLoadToken;
}

async function autoLoadFavListFromFile(file) {
  const token = openingToken();
  try {
    const text = await readFileText(file);
    if (token !== openingToken()) return;
    restoredToast('同じフォルダの', file.name, applyFavListText(text).restored);
  } catch (_) { /* no list */ }
}

/** @returns {Promise<File|null>} the list file in the picked folder's root */
async function favListFileFromHandle() {
  if (!rootHandle) return null;
  for (const name of [FAV_LIST_NAME, FAV_LIST_NAME_OLD]) {
    try {
      const handle = await rootHandle.getFileHandle(name);
      return await handle.getFile();
    } catch (_) { /* absent: try the next name */ }
  }
  return null;
}

async function preloadFavListFromHandle() {
  try {
    const file = await favListFileFromHandle();
    if (file) rememberFavWant(parseFavWant(await readFileText(file)));
  } catch (_) { /* no list */ }
}

/** Called right after the picked folder's photos are handed over: saves may go there from now. */
async function autoLoadFavListFromFolder() {
  const token = openingToken();
  if (rootHandle) favListFolder = { handle: rootHandle };
  try {
    const file = await favListFileFromHandle();
    if (!file) return;
    const text = await readFileText(file);
    if (token !== openingToken()) return;
    restoredToast('フォルダの', file.name, applyFavListText(text).restored);
  } catch (_) { /* no list */ }
}

/** @returns {Promise<{name: string, text: string}|null>} */
async function desktopReadFavList(dir) {
  for (const name of [FAV_LIST_NAME, FAV_LIST_NAME_OLD]) {
    const path = joinPath(dir, name);
    try {
      if (hostFs('exists') && !(await T.fs.exists(path))) continue;
      return { name, text: String(await T.fs.readTextFile(path, { maxBytes: FAV_LIST_MAX_BYTES })) };
    } catch (_) { /* try the next name */ }
  }
  return null;
}

async function preloadFavListDesktop(dir) {
  favListPending = new Map();
  if (!hostFs('readTextFile')) return;
  const token = openingToken();
  try {
    const list = await desktopReadFavList(dir);
    if (!list || token !== openingToken()) return;
    favListPending = parseFavLines(list.text);
    rememberFavWant(new Map([...favListPending.keys()].map((key) => [key, true])));
  } catch (_) { /* no list */ }
}

/** Called when a staged load shows its photos and after its last file: saves may go there from now. */
async function desktopAutoLoadFavList() {
  if (!rootPath) return;
  favListFolder = { path: rootPath };
  if (!hostFs('readTextFile')) return;
  const token = openingToken();
  try {
    const list = await desktopReadFavList(rootPath);
    if (!list || token !== openingToken()) return;
    restoredToast('フォルダの', list.name, applyFavListText(list.text).restored);
  } catch (_) { /* no list */ }
}

// ---- List buttons -----------------------------------------------------------------

async function copyFavList() {
  if (!picked.size) {
    toast('お気に入りがまだありません', true);
    return;
  }
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  if (!clip || typeof clip.writeText !== 'function') return;
  const byKey = new Map(items.map((it) => [it.key, it]));
  const bases = [...picked.keys()].map((key) => (byKey.has(key) ? byKey.get(key).base : key));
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
    toast(`💾 「${result.folder}」フォルダ直下の「${FAV_LIST_NAME}」へ保存しました（${count}件）。次にこのフォルダを開くと自動で復元されます${leftOut}`);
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

function wireMarks() {
  const click = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', fn); };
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
