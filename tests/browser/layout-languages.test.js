'use strict';
// The default 1360 × 900 window in each of the eight languages, in view mode and in select
// mode and with each dialog open, over a desktop host whose folder holds a burst, a portrait
// shot, a RAW pair and a RAW-only file: no visible control cuts its label, no visible text
// outside file names keeps Japanese in another language, and the photo stage keeps room.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { ARTIFACTS, withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');
const { pickerOver, fillFolder, CAMERA_FOLDER } = require('./private-folder');
const { screenFaults } = require('../screen-faults');

const TIMEOUT = 300_000;
const LANGS = ['ja', 'en', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es'];
const WINDOW = { width: 1360, height: 900 };
const MIN_STAGE_SHARE = 0.4;
const FOLDER = '/shots';

/** The folder: name → [width, height, capture time] for made JPEGs; RAW files copied from the fixtures. */
const MADE = {
  'A.jpg': [1500, 1000, '10:00:00'], 'B.jpg': [1500, 1000, '10:00:01'], 'C.jpg': [1500, 1000, '10:00:02'],
  'P.jpg': [1000, 1500, '10:05:00'], 'E.jpg': [1500, 1000, '10:10:00'],
};
const COPIED = { 'E.dng': 'canon_eos_6d.dng', 'R.nef': 'nikon-issue247-1.nef' };

function makeFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-layout-'));
  const files = {};
  for (const [name, [w, h, time]] of Object.entries(MADE)) {
    const file = path.join(dir, name);
    execFileSync('convert', ['-size', `${w}x${h}`, 'gradient:#556677-#aa9988', file]);
    execFileSync('exiftool', ['-q', '-overwrite_original', `-DateTimeOriginal=2024:05:01 ${time}`,
      '-GPSLatitude=35.6812', '-GPSLatitudeRef=N', '-GPSLongitude=139.7671', '-GPSLongitudeRef=E', file]);
    files[name] = fs.readFileSync(file).toString('base64');
  }
  for (const [name, source] of Object.entries(COPIED)) {
    files[name] = fs.readFileSync(path.join(FIXTURES, 'raw', source)).toString('base64');
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return files;
}

/** A desktop host over the folder that launches with its first photo, and the page's settings. */
function hostScript(files, lang) {
  return `(() => {
    localStorage.setItem('kv_settings_v1', JSON.stringify({ lang: ${JSON.stringify(lang)}, pillLocked: true }));
    const files = ${JSON.stringify(files)};
    const bytes = {};
    for (const [name, b64] of Object.entries(files)) bytes[name] = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const nameOf = (p) => String(p).split('/').pop();
    const idle = async () => {};
    const win = { setDecorations: idle, outerPosition: async () => ({ x: 0, y: 0 }), scaleFactor: async () => 1,
      setPosition: idle, minimize: idle, toggleMaximize: idle, onCloseRequested: async () => () => {} };
    window.__HOST__ = {
      core: { invoke: async (cmd) => (cmd === 'get_launch_file' ? ${JSON.stringify(`${FOLDER}/A.jpg`)} : null) },
      fs: {
        readDir: async () => Object.keys(bytes).map((name) => ({ name, isFile: true, isDirectory: false, size: bytes[name].length, mtime: 0 })),
        readFile: async (p, r) => {
          const b = bytes[nameOf(p)];
          if (!b) throw new Error('no such file');
          return r ? b.slice(r.offset, r.offset + r.length) : b.slice();
        },
        exists: async (p) => Boolean(bytes[nameOf(p)]),
        readTextFile: async () => { throw new Error('no such file'); },
      },
      window: { getCurrentWindow: () => win },
    };
  })();`;
}

/**
 * Runs in the page: every fault of what is shown now. A control cuts its label when its content is
 * wider than its box, when its text reaches outside it, when a box that clips its overflow cuts it,
 * or when the view-mode window buttons cover it. Text in another language holds no Japanese outside
 * file names and the protected strings.
 */
function faultsShown(lang) {
  const faults = [];
  const opacityZero = (el) => {
    for (let e = el; e; e = e.parentElement) if (getComputedStyle(e).opacity === '0') return true;
    return false;
  };
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible' && !opacityZero(el);
  const label = (el) => `${el.id ? `#${el.id}` : el.tagName.toLowerCase() + (el.className ? `.${String(el.className).split(' ')[0]}` : '')} "${(el.textContent || '').trim().slice(0, 40)}"`;
  const outside = (inner, outer) => inner.left < outer.left - 1 || inner.right > outer.right + 1;
  const covers = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const coverers = ['viewWinBtns', 'viewCorner'].map((id) => document.getElementById(id)).filter((el) => el && shown(el));

  const controls = document.querySelectorAll('button, label, select, [role="button"], .chip, .top-chips > *, .gnum, .rawtag');
  for (const el of controls) {
    if (!shown(el)) continue;
    const box = el.getBoundingClientRect();
    if (el.tagName === 'SELECT') {
      // A select's options are not laid out; its natural width is that of an unconstrained copy.
      const copy = /** @type {HTMLElement} */ (el.cloneNode(true));
      copy.removeAttribute('id');
      Object.assign(copy.style, { position: 'absolute', visibility: 'hidden', width: 'auto', minWidth: '0', maxWidth: 'none' });
      el.parentElement.append(copy);
      const natural = copy.getBoundingClientRect().width;
      copy.remove();
      if (natural > box.width + 1) faults.push(`cut: ${label(el)} needs ${natural.toFixed(0)} px, has ${box.width.toFixed(0)}`);
    } else if (el.scrollWidth > el.clientWidth + 1) {
      faults.push(`cut: ${label(el)} content ${el.scrollWidth} px in ${el.clientWidth}`);
    } else {
      const range = document.createRange();
      range.selectNodeContents(el);
      const text = range.getBoundingClientRect();
      if (text.width > 0 && outside(text, box)) faults.push(`cut: ${label(el)} text reaches outside its box`);
    }
    // Only the filmstrip is meant to scroll sideways; any other box that clips or scrolls must hold the control.
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      if (up.id === 'filmstrip' || getComputedStyle(up).overflowX === 'visible') continue;
      if (outside(box, up.getBoundingClientRect())) faults.push(`cut: ${label(el)} by the edge of ${label(up)}`);
    }
    for (const cover of coverers) {
      if (!cover.contains(el) && covers(box, cover.getBoundingClientRect())) faults.push(`covered: ${label(el)} under #${cover.id}`);
    }
  }

  if (lang === 'ja') return faults;
  const protectedTexts = ['kivrana-favorites.txt', 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat',
    'お気に入り一覧.txt', 'Kivrana Viewer', 'Kivrana', ...(lang === 'en' || lang === 'de' ? ['焦点 '] : [])];
  const folderField = /** @type {HTMLInputElement|null} */ (document.getElementById('bulkFolderInput'));
  if (folderField && folderField.value) protectedTexts.push(folderField.value);
  // Chinese writes ideographs itself; there only kana give Japanese away.
  const japanese = lang.startsWith('zh') ? /[\u3041-\u3096\u30a1-\u30fa]/ : /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0]/;
  const holdsJapanese = (text) => japanese.test(protectedTexts.reduce((t, p) => t.split(p).join(''), text));
  const fileName = (el) => Boolean(el.closest('[data-no-i18n], .fname, .nm, .tname, #curName, #brandName, #changelogBody'));
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || ['SCRIPT', 'STYLE', 'TEXTAREA', 'OPTION'].includes(parent.tagName) || fileName(parent) || !shown(parent)) continue;
    if (holdsJapanese(node.nodeValue)) faults.push(`Japanese: "${node.nodeValue.trim()}"`);
  }
  for (const select of document.querySelectorAll('select')) {
    const option = /** @type {HTMLSelectElement} */ (select).selectedOptions[0];
    if (shown(select) && option && !fileName(option) && holdsJapanese(option.textContent)) faults.push(`Japanese: option "${option.textContent}"`);
  }
  // Tooltips show too; a file-name element may carry its own name as one.
  for (const el of document.querySelectorAll('[title], [placeholder]')) {
    if (!shown(el)) continue;
    for (const name of ['title', 'placeholder']) {
      const value = el.getAttribute(name);
      if (value && value !== el.textContent && holdsJapanese(value)) faults.push(`Japanese: ${name} of ${label(el)} "${value}"`);
    }
  }
  return faults;
}

/** Waits until the layout has held still for a few frames (thumbnails arriving resize the strip). */
function settle(page) {
  return page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const boxes = () => JSON.stringify(['stage', 'filmstrip', 'underbar', 'topbar', 'viewTopBar']
      .map((id) => document.getElementById(id).getBoundingClientRect()));
    for (let tries = 0, still = 0; tries < 100 && still < 3; tries++) {
      const before = boxes();
      await frame();
      still = boxes() === before ? still + 1 : 0;
    }
  });
}

const stageShare = (page) => page.evaluate(() => {
  const r = document.getElementById('stage').getBoundingClientRect();
  return (r.width * r.height) / (innerWidth * innerHeight);
});

const click = (page, id) => page.evaluate((target) => document.getElementById(target).click(), id);

async function checkShown(page, lang, state, faults) {
  await settle(page);
  const found = await page.evaluate(faultsShown, lang);
  faults.push(...found.map((f) => `${lang} ${state}: ${f}`));
  await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-${state}.png`) });
}

/** The dialogs of select mode: the button that opens each and the one that closes it. */
const DIALOGS = [
  ['bulk copy', 'btnBulkCopy', 'btnBulkCancel'],
  ['deletion', 'btnDelBulk', 'btnDelCancel'],
  ['settings', 'btnSettings', 'btnSettingsClose'],
  ['feedback', 'btnFeedback', 'btnFeedbackClose'],
];

test('1360 × 900 in every language: no control cuts its label, no Japanese left, the stage keeps 40 %', { timeout: TIMEOUT }, async (t) => {
  const files = makeFolder();
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  const faults = [];
  const shares = {};
  for (const lang of LANGS) {
    await withBrowserBuild(async (page, info) => {
      await page.waitForFunction(() => document.body.classList.contains('view-mode'));
      await page.waitForFunction((n) => document.querySelectorAll('#filmstrip .thumb[data-key]').length === n &&
        document.querySelector('#filmstrip .gnum') && document.getElementById('loadIndicator').hidden,
      Object.keys(MADE).length + 1, { timeout: 30_000 });
      await page.waitForFunction(() => [...document.querySelectorAll('#filmstrip .thumb img')]
        .every((img) => img.complete && img.naturalWidth > 0), null, { timeout: 30_000 }).catch(() => {});
      // A favourite, then a deletion candidate shown in the lists.
      await page.keyboard.press('Insert');
      await page.keyboard.press('End');
      await page.keyboard.press('Delete');
      await page.keyboard.press('Insert');

      await page.mouse.move(600, 20);
      await checkShown(page, lang, 'view', faults);
      await click(page, 'btnVFeedback');
      await page.waitForFunction(() => !document.getElementById('feedbackModal').hidden);
      await checkShown(page, lang, 'view-feedback', faults);
      await click(page, 'btnFeedbackClose');

      await click(page, 'btnToSelect');
      await page.waitForFunction(() => document.body.classList.contains('select-mode'));
      await page.mouse.move(600, 450);
      await checkShown(page, lang, 'select', faults);
      shares[lang] = Number((await stageShare(page)).toFixed(3));
      for (const [name, open, close] of DIALOGS) {
        await click(page, open);
        await page.waitForFunction((id) => [...document.querySelectorAll('.modal-backdrop')]
          .some((m) => !m.hidden && m.contains(document.getElementById(id))), close);
        await checkShown(page, lang, name.replace(' ', '-'), faults);
        await click(page, close);
      }
      assert.deepEqual(info.errors, [], lang);
    }, { viewport: WINDOW, initScript: { content: hostScript(files, lang) } });
  }
  t.diagnostic(`stage share in select mode: ${JSON.stringify(shares)}`);
  const cramped = Object.entries(shares).filter(([, share]) => share < MIN_STAGE_SHARE)
    .map(([lang, share]) => `${lang} select: the stage holds ${(share * 100).toFixed(1)} % of the window`);
  assert.deepEqual([...faults, ...cramped], []);
});

test('the view-mode top bar keeps its labels where they fit and falls back to icons with titles where they do not', { timeout: 60_000 }, async () => {
  const files = makeFolder();
  await withBrowserBuild(async (page, info) => {
    await page.waitForFunction(() => document.body.classList.contains('view-mode'));
    await page.mouse.move(600, 20);
    const bar = () => page.evaluate(() => {
      const el = document.getElementById('viewTopBar');
      const labels = [...el.querySelectorAll('button > span:not([aria-hidden])')].filter((s) => s.getClientRects().length);
      return { iconsOnly: el.classList.contains('icons-only'), labels: labels.length,
        untitled: [...el.querySelectorAll('button')].filter((b) => !b.title).map((b) => b.id) };
    });
    assert.deepEqual(await bar(), { iconsOnly: false, labels: 10, untitled: [] }, 'wide window: every label');
    await page.setViewportSize(WINDOW);
    await page.waitForFunction(() => document.getElementById('viewTopBar').classList.contains('icons-only'));
    assert.deepEqual(await bar(), { iconsOnly: true, labels: 0, untitled: [] }, '1360 px: icons, each with its title');
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForFunction(() => !document.getElementById('viewTopBar').classList.contains('icons-only'));
    assert.deepEqual(info.errors, []);
  }, { viewport: { width: 1920, height: 1080 }, initScript: { content: hostScript(files, 'ja') } });
});

/** The copy and deletion dialogs where the folder cannot be written: each with its note, its buttons and what a click on each does. */
const UNWRITABLE_DIALOGS = [
  { name: 'bulk copy', open: '#btnBulkCopy', modal: '#bulkModal', note: '#bulkNotice', cancel: '#btnBulkCancel', batch: '#btnBulkBatch', run: '#btnBulkRun' },
  { name: 'deletion', open: '#btnDelBulk', modal: '#delModal', note: '#delModeNote', cancel: '#btnDelCancel', batch: '#btnDelBatch', run: '#btnDelRun' },
];

/** A real pointer click that must land on the control itself. */
async function reach(page, selector, where) {
  try {
    await page.click(selector, { timeout: 5000 });
  } catch (err) {
    throw new Error(`${where}: a click on ${selector} does not reach it\n${err.message.split('\n').slice(0, 8).join('\n')}`);
  }
}

/** Makes the shown photo a favourite, unless a favourite is kept from before, and the next one a deletion candidate. */
async function markTwo(page) {
  if (!(await page.$('#pickedList .picked-item'))) await page.click('#btnPick');
  await page.click('#btnNext2');
  await page.click('#btnDelCand');
}

/** Opens each dialog, checks what it shows, then clicks its batch, cancel and main buttons as a pointer does. */
async function checkUnwritableDialogs(page, lang, source, faults) {
  for (const dialog of UNWRITABLE_DIALOGS) {
    const state = `${dialog.name.replace(' ', '-')}-${source}`;
    const where = `${lang} ${state}`;
    await reach(page, dialog.open, where);
    await page.waitForSelector(dialog.note, { state: 'visible' });
    await checkShown(page, lang, state, faults);
    const { clipped, outside, covered } = await page.evaluate(screenFaults, { kept: [] });
    faults.push(...[...clipped, ...outside, ...covered].map((f) => `${lang} ${state}: ${f}`));
    const [batch] = await Promise.all([page.waitForEvent('download'), reach(page, dialog.batch, where)]);
    assert.match(batch.suggestedFilename(), /\.bat$/, where);
    await reach(page, dialog.cancel, where);
    await page.waitForSelector(dialog.modal, { state: 'hidden' });
    await reach(page, dialog.open, where);
    if (dialog.name === 'bulk copy') {
      const [list] = await Promise.all([page.waitForEvent('download'), reach(page, dialog.run, where)]);
      assert.equal(list.suggestedFilename(), 'kivrana-favorites.txt', where);
    } else {
      await reach(page, dialog.run, where);
      await page.waitForFunction(() => document.getElementById('delCount').textContent === '');
    }
    await page.waitForSelector(dialog.modal, { state: 'hidden' });
  }
}

test('1360 × 900 in every language, where the folder cannot be written: the copy and deletion dialogs hold their buttons and a click reaches each', { timeout: TIMEOUT }, async () => {
  const faults = [];
  for (const lang of LANGS) {
    await withBrowserBuild(async (page, info) => {
      // Photos opened as files: no folder handle.
      await page.setInputFiles('#fileInputMulti', Object.entries(CAMERA_FOLDER).map(([name, file]) => ({
        name, mimeType: 'application/octet-stream', buffer: fs.readFileSync(file),
      })));
      await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
      await markTwo(page);
      await checkUnwritableDialogs(page, lang, 'files', faults);
      // A folder handle whose files cannot be written.
      await fillFolder(page, 'shoot', CAMERA_FOLDER);
      await page.evaluate(() => { delete FileSystemFileHandle.prototype.createWritable; });
      await page.click('#btnPickDir');
      await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3' &&
        !document.getElementById('copyNotice').hidden);
      await markTwo(page);
      await checkUnwritableDialogs(page, lang, 'read-only', faults);
      assert.deepEqual(info.errors, [], lang);
    }, { viewport: WINDOW, initScript: { content: `${pickerOver('shoot')}
      localStorage.setItem('kv_settings_v1', JSON.stringify({ lang: ${JSON.stringify(lang)} }));` } });
  }
  assert.deepEqual(faults, []);
});
