'use strict';
// The empty window of the browser build: regions, hidden states, stacking and narrow rules.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ARTIFACTS, withBrowserBuild } = require('./chromium');

const TIMEOUT = 60_000;

// id -> starts hidden
const REGION_IDS = {
  topbar: false, topHandle: true, layout: false, emptyState: false, dropzone: false, stage: true,
  viewTopEdge: false, viewCorner: false, viewTopBar: false, viewWinBtns: false, hSplit: true,
  bottomDock: false, filmHandle: true, underbar: true, filmstrip: true, vSplit: false,
  loupeSection: true, sideHandle: true, toast: false,
  bulkModal: true, delModal: true, feedbackModal: true, settingsModal: true, changelogModal: true,
};
const TOP_BAR_IDS = {
  btnPickDir: false, btnPickFallback: false, fileInput: true, fileInputMulti: true, folderName: false,
  topChips: true, loadIndicator: true, brandBadge: false, brandName: false, updateBox: true,
  btnUpdate: false, counter: false, filterSel: false, btnViewAll: false, btnViewFav: false,
  favCount: false, btnToView: true, btnFeedback: false, btnSettings: false, btnTopCollapse: false,
};
const UNDER_BAR_IDS = [
  'btnBottomPin', 'btnFilm', 'btnOverlay', 'btnAf', 'btnLoupe', 'btnFocusZoom', 'btnRotL', 'btnRotR',
  'btnPrevGroup', 'btnNextGroup', 'btnFit', 'btnPrev2', 'btnNext2', 'btnPick', 'btnDelCand', 'curMeta',
];

test('every region and control exists once; the listed ones start hidden', { timeout: TIMEOUT }, async () => {
  const expected = { ...REGION_IDS, ...TOP_BAR_IDS, ...Object.fromEntries(UNDER_BAR_IDS.map((id) => [id, false])) };
  await withBrowserBuild(async (page, info) => {
    const found = await page.evaluate((ids) => ids.map((id) => {
      const all = document.querySelectorAll(`[id="${id}"]`);
      return [id, all.length, all.length ? all[0].hidden : null];
    }), Object.keys(expected));
    for (const [id, count, hidden] of found) {
      assert.equal(count, 1, `#${id} exists once`);
      assert.equal(hidden, expected[id], `#${id} hidden`);
    }
    const facts = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      counter: document.getElementById('counter').textContent,
      folder: document.getElementById('folderName').textContent,
      brand: document.querySelector('.brand').textContent.replace(/\s+/g, ' ').trim(),
      film: document.getElementById('filmstrip').textContent,
      toast: document.getElementById('toast').textContent,
      toastRole: document.getElementById('toast').getAttribute('role'),
      scripts: document.scripts.length,
      mark: (() => { const img = document.querySelector('.brand-mark'); return [img.naturalWidth, img.naturalHeight]; })(),
      bodyLast: document.body.lastElementChild.tagName,
    }));
    assert.deepEqual(facts, {
      lang: 'ja',
      title: '写真セレクトビューア',
      counter: '–/ – 枚',
      folder: 'フォルダ未選択',
      brand: 'Kivrana version 1.19 2026-12-16 🔄',
      film: 'サムネイルはここに並びます',
      toast: '',
      toastRole: 'status',
      scripts: 1,
      mark: [64, 64],
      bodyLast: 'SCRIPT',
    });
    assert.deepEqual(info.errors, []);
  });
});

test('the hidden attribute wins over every display rule', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const displays = await page.evaluate(() => {
      const show = (id) => getComputedStyle(document.getElementById(id)).display;
      const stage = document.getElementById('stage');
      stage.style.display = 'flex';
      const before = ['settingsModal', 'underbar', 'stage'].map(show);
      document.getElementById('settingsModal').hidden = false;
      document.getElementById('underbar').hidden = false;
      return { before, after: ['settingsModal', 'underbar'].map(show) };
    });
    assert.deepEqual(displays, { before: ['none', 'none', 'none'], after: ['flex', 'flex'] });
  });
});

test('a dialog covers the toast, the toast covers the top bar, the top bar covers stage overlays', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const hits = await page.evaluate(() => {
      const layers = ['bulkModal', 'toast', 'topbar', 'probeOverlay'];
      const hitId = (x, y) => {
        const el = document.elementFromPoint(x, y);
        return layers.find((id) => document.getElementById(id)?.contains(el)) || null;
      };
      const bar = document.getElementById('topbar').getBoundingClientRect();
      const y = bar.top + bar.height / 2;
      const x = bar.left + bar.width / 2;
      // a stage overlay at its highest level (6), pushed up under the top bar
      const overlayEl = document.createElement('div');
      overlayEl.id = 'probeOverlay';
      Object.assign(overlayEl.style, { position: 'absolute', left: '0', right: '0', top: '-200px', height: '400px', zIndex: '6' });
      document.querySelector('.maincol').append(overlayEl);
      const atBar = hitId(x, y);
      const toastEl = document.getElementById('toast');
      toastEl.textContent = 'toast';
      toastEl.className = 'toast show';
      Object.assign(toastEl.style, { transition: 'none', transform: 'none', left: `${x - 40}px`, width: '80px', bottom: 'auto', top: `${y - 10}px` });
      const atToast = hitId(x, y);
      document.getElementById('bulkModal').hidden = false;
      const atDialog = hitId(x, y);
      return { atBar, atToast, atDialog };
    });
    assert.deepEqual(hits, { atBar: 'topbar', atToast: 'toast', atDialog: 'bulkModal' });
  });
});

test('an idle toast is out of sight, a tall one too; shown it sits 22 px above the bottom edge', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const boxes = await page.evaluate(async () => {
      const el = document.getElementById('toast');
      el.textContent = 'x';
      el.style.transition = 'none';
      const idle = el.getBoundingClientRect().top;
      el.className = 'toast show err';
      const shown = el.getBoundingClientRect().bottom;
      const border = getComputedStyle(el).borderTopColor;
      el.textContent = 'お気に入りを一括コピーしました。'.repeat(40);
      el.className = 'toast';
      const tall = el.getBoundingClientRect();
      const tallSeen = tall.top < innerHeight && getComputedStyle(el).visibility === 'visible';
      return { idle, shown, border, tallHeight: tall.height, tallSeen, vh: innerHeight };
    });
    assert.ok(boxes.idle >= boxes.vh, `idle toast top ${boxes.idle} below ${boxes.vh}`);
    assert.equal(boxes.shown, boxes.vh - 22);
    assert.equal(boxes.border, 'rgb(248, 113, 113)');
    assert.ok(boxes.tallHeight > 80, 'the tall message is taller than the slide-away distance');
    assert.equal(boxes.tallSeen, false);
  });
});

test('window width switches the compact top bar at 1700 px and the narrow sidebar at 900 px', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const measure = async (width) => {
      await page.setViewportSize({ width, height: 900 });
      return page.evaluate(() => {
        const side = () => document.getElementById('layout').getBoundingClientRect().width -
          document.querySelector('.maincol').getBoundingClientRect().width;
        const layout = document.getElementById('layout');
        layout.style.setProperty('--sidew', '500px');
        const wide = side();
        layout.classList.add('side-closed');
        const closed = side();
        layout.classList.remove('side-closed');
        layout.style.removeProperty('--sidew');
        return {
          topPadding: getComputedStyle(document.getElementById('topbar')).padding,
          scrollPadding: getComputedStyle(document.querySelector('.side-scroll')).padding,
          defaultSide: side(),
          wideSide: wide,
          closedSide: closed,
        };
      });
    };
    const at1701 = await measure(1701);
    const at1700 = await measure(1700);
    const at901 = await measure(901);
    const at900 = await measure(900);
    assert.equal(at1701.topPadding, '10px 14px');
    assert.equal(at1700.topPadding, '3px 6px');
    assert.deepEqual([at901.scrollPadding, at901.defaultSide, at901.wideSide], ['16px', 384, 500]);
    assert.deepEqual([at900.scrollPadding, at900.defaultSide, at900.wideSide, at900.closedSide], ['10px', 384, 414, 0]);
  });
});

test('the text scale rescales every text, dialogs and toast included', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const sizes = await page.evaluate(() => {
      const read = () => ['#toast', '#bulkTitle', '#btnFeedback', '.side-scroll h2']
        .map((sel) => parseFloat(getComputedStyle(document.querySelector(sel)).fontSize));
      const normal = read();
      document.documentElement.style.setProperty('--fs', '1.28');
      return { normal, large: read() };
    });
    sizes.normal.forEach((px, i) => assert.ok(Math.abs(sizes.large[i] / px - 1.28 / 1.12) < 0.01, `size ${i}`));
    assert.ok(Math.abs(sizes.large[0] - 14 * 1.28) < 0.01);
  });
});

test('with the web fonts unreachable the page still renders and its script runs', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    assert.ok(info.offsite.some((url) => url.startsWith('https://fonts.googleapis.com/')), 'font style sheet was requested');
    const state = await page.evaluate(() => ({
      log: JSON.parse(localStorage.getItem('kv_oplog_v1')),
      barHeight: document.getElementById('topbar').getBoundingClientRect().height,
      dropVisible: document.getElementById('dropzone').getBoundingClientRect().height > 0,
    }));
    assert.match(state.log.entries[0], /^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] アプリ起動（version 1\.19）$/);
    assert.ok(state.barHeight > 20);
    assert.ok(state.dropVisible);
    assert.deepEqual(info.errors, []);
  });
});

// The policy the desktop host serves the page with (its host names do not matter here).
const HOST_POLICY = "default-src 'none'; script-src 'self' 'unsafe-inline'; " +
  "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; font-src https://fonts.gstatic.com; " +
  "img-src 'self' blob: data:; connect-src 'self'";

test('the page needs nothing beyond the desktop host\'s content security policy', { timeout: TIMEOUT }, async () => {
  const initScript = () => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  };
  await withBrowserBuild(async (page, info) => {
    const state = await page.evaluate(() => ({
      violations: window.__violations,
      started: Boolean(localStorage.getItem('kv_oplog_v1')),
      markLoaded: document.querySelector('.brand-mark').naturalWidth,
    }));
    assert.deepEqual(state, { violations: [], started: true, markLoaded: 64 });
    assert.deepEqual(info.errors, []);
  }, { headers: { 'content-security-policy': HOST_POLICY }, initScript });
});

test('the cache line sits under the loading figures and shows the cache profile from the start', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    const line = await page.evaluate(() => {
      const el = document.getElementById('cacheInfo');
      return { section: el.closest('.side-sec').dataset.sec, afterFigures: el.previousElementSibling.className,
        text: el.textContent };
    });
    assert.equal(line.section, 'stats');
    assert.equal(line.afterFigures, 'statgrid');
    assert.match(line.text, /^先読みキャッシュ：表示用 最大\d+枚保持 ・ 先読み 前\d+枚／後\d+枚 ・ 元解像度は最大\d+枚まで（おまかせ（端末メモリ (約\d+(\.\d+)?GB|不明) → .+相当））。$/);
  });
});

test('screenshot of the empty window at 1360 x 900', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page) => {
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    const file = path.join(ARTIFACTS, 'empty-window.png');
    await page.screenshot({ path: file });
    assert.ok(fs.statSync(file).size > 10_000);
  }, { viewport: { width: 1360, height: 900 } });
});
