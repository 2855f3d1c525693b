'use strict';
// Saved settings: each field's restore at start, the whole object written on every change,
// and the order of the page's start-up.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml, makeStorage } = require('./fakes');

const MARKUP = pageMarkup();
const KV_KEY = 'kv_settings_v1';
const FIELDS = ['afOn', 'overlayOn', 'pillLocked', 'filmOn', 'viewFilmOn', 'afOpacity', 'cacheMode', 'loupeZoom',
  'filmRatio', 'sideRatio', 'sideOpen', 'filmCollapsed', 'topOpen', 'lang', 'fontSize', 'sideLayout', 'sortKey',
  'sortDir'];

/**
 * A page over the markup plus the settings dialog's controls, with storeText under the settings key;
 * prepare sees the document before the page script loads.
 */
function pageWith(storeText, extra = {}, prepare = () => {}) {
  const storage = makeStorage(storeText === undefined ? {} : { [KV_KEY]: storeText });
  const document = documentFromHtml(MARKUP);
  prepare(document);
  document.addElement('afOpacityRange');
  document.addElement('afOpacityVal');
  document.addElement('cacheModeSel');
  // The top bar, so that the sort controls built after filterSel can be found.
  document.createElement('div').append(document.getElementById('filterSel'));
  const page = createPage(WHOLE_PAGE, { document, storage }, extra);
  const el = (id) => document.getElementById(id) || document.getElementById('filterSel').parent.children
    .find((child) => child.id === id) || null;
  page.context.__el = el;
  return { ...page, el };
}

function startedWith(stored) {
  const page = pageWith(JSON.stringify(stored));
  page.run('startPage()');
  return page;
}

const DEFAULT_SIDE_LAYOUT = {
  order: ['loupe', 'finish', 'stats', 'burst', 'place', 'fav', 'del', 'exif', 'keys'], hidden: {}, heights: {},
};

const savedObject = (page) => JSON.parse(page.fakes.localStorage.getItem(KV_KEY));

// field -> the variable it restores into, and [stored object, expected value] cases
const RESTORE_TABLES = {
  afOn: ['afOn', [[{ afOn: false }, false], [{ afOn: 'false' }, true], [{ afOn: 0 }, true], [{}, true]]],
  overlayOn: ['overlayOn', [[{ overlayOn: false }, false], [{ overlayOn: null }, true], [{}, true]]],
  pillLocked: ['pillLocked', [[{ pillLocked: true }, true], [{ pillLocked: 1 }, false], [{}, false]]],
  filmOn: ['filmOn', [
    [{ filmOn: false }, false],
    [{ viewFilmOn: false }, false],
    [{ filmOn: true, viewFilmOn: false }, true],
    [{ filmOn: false, viewFilmOn: true }, false],
    [{ filmOn: 'off', viewFilmOn: false }, false],
    [{ filmOn: 'off', viewFilmOn: 'off' }, true],
    [{}, true],
  ]],
  afOpacity: ['afOpacity', [
    [{ afOpacity: 0.7 }, 0.7], [{ afOpacity: 5 }, 1], [{ afOpacity: 0.1 }, 0.2], [{ afOpacity: -3 }, 0.2],
    [{ afOpacity: '0.5' }, 0.4], [{ afOpacity: null }, 0.4], [{}, 0.4],
  ]],
  cacheMode: ['cacheMode', [
    [{ cacheMode: 'high' }, 'high'], [{ cacheMode: 'max' }, 'max'], [{ cacheMode: 'low' }, 'low'],
    [{ cacheMode: 'mid' }, 'auto'], [{ cacheMode: 'huge' }, 'auto'], [{ cacheMode: 3 }, 'auto'], [{}, 'auto'],
  ]],
  loupeZoom: ['loupeZoom', [
    [{ loupeZoom: 1.5 }, 1.5], [{ loupeZoom: 10 }, 3], [{ loupeZoom: 0.1 }, 0.5], [{ loupeZoom: '2' }, 1],
    [{ loupeZoom: null }, 1], [{}, 1],
  ]],
  sideRatio: ['sideRatio', [
    [{ sideRatio: 0.3 }, 0.3], [{ sideRatio: 0 }, null], [{ sideRatio: -0.2 }, null], [{ sideRatio: '0.3' }, null],
    [{}, null],
  ]],
  filmRatio: ['filmRatio', [[{ filmRatio: 0.25 }, 0.25], [{ filmRatio: 0 }, null], [{ filmRatio: true }, null], [{}, null]]],
  sideOpen: ['sideOpen', [[{ sideOpen: false }, false], [{ sideOpen: 'no' }, true], [{}, true]]],
  filmCollapsed: ['filmCollapsed', [[{ filmCollapsed: true }, true], [{ filmCollapsed: 1 }, false], [{}, false]]],
  topOpen: ['topOpen', [[{ topOpen: false }, false], [{ topOpen: 'closed' }, true], [{}, true]]],
  lang: ['lang', [[{ lang: 'de' }, 'de'], [{ lang: 'auto' }, 'auto'], [{ lang: 7 }, 'auto'], [{}, 'auto']]],
  fontSize: ['fontSize', [[{ fontSize: 'l' }, 'l'], [{ fontSize: 's' }, 's'], [{ fontSize: 'xl' }, 'm'], [{}, 'm']]],
  sortKey: ['sortKey', [[{ sortKey: 'date' }, 'date'], [{ sortKey: 'size' }, 'name'], [{ sortKey: 1 }, 'name'], [{}, 'name']]],
  sortDir: ['sortDir', [[{ sortDir: 'desc' }, 'desc'], [{ sortDir: 'up' }, 'asc'], [{}, 'asc']]],
};

for (const [field, [variable, cases]] of Object.entries(RESTORE_TABLES)) {
  test(`${field} is restored only when it passes its test`, () => {
    for (const [stored, expected] of cases) {
      const page = startedWith(stored);
      assert.equal(page.setting(variable), expected, JSON.stringify(stored));
      assert.equal(page.fakes.localStorage.getItem(KV_KEY), JSON.stringify(stored), 'restoring never saves');
    }
  });
}

test('one failing field leaves the others restored', () => {
  const page = startedWith({ afOn: 'x', overlayOn: false, sortKey: 'size', sortDir: 'desc', fontSize: 'xl', lang: 'en' });
  assert.deepEqual(['afOn', 'overlayOn', 'sortKey', 'sortDir', 'fontSize', 'lang'].map(page.setting),
    [true, false, 'name', 'desc', 'm', 'en']);
});

test('stored text that is not a settings object gives every default', () => {
  for (const text of [undefined, 'not json', '[1,2]', '"date"', 'null', '42']) {
    const page = pageWith(text);
    page.run('startPage()');
    assert.deepEqual(['afOn', 'overlayOn', 'filmOn', 'afOpacity', 'cacheMode', 'loupeZoom', 'sortKey',
      'sortDir', 'sideRatio'].map(page.setting), [true, true, true, 0.4, 'auto', 1, 'name', 'asc', null], String(text));
  }
});

test('restored switches, opacity and cache mode are shown on their controls', () => {
  const cases = [
    // stored, btnAf active, btnOverlay active, slider, label, layer opacity, cache select
    [{ afOn: false, overlayOn: false, afOpacity: 0.655, cacheMode: 'high' }, false, false, '66', '66%', '0.655', 'high'],
    [{ afOpacity: 5 }, true, true, '100', '100%', '1', 'auto'],
    [{}, true, true, '40', '40%', '0.4', 'auto'],
  ];
  for (const [stored, af, overlay, slider, label, opacity, mode] of cases) {
    const page = startedWith(stored);
    const name = JSON.stringify(stored);
    assert.deepEqual([page.el('btnAf').classList.contains('active'), page.el('btnOverlay').classList.contains('active'),
      page.el('exifOverlay').hidden], [af, overlay, !overlay], name);
    assert.deepEqual([page.el('afOpacityRange').value, page.el('afOpacityVal').textContent,
      page.el('afLayer').style.opacity, page.el('cacheModeSel').value], [slider, label, opacity, mode], name);
  }
});

test('saved panel ratios become pixels at restore and again when the page has loaded', () => {
  const maincol = { clientHeight: 800 };
  const page = pageWith(JSON.stringify({ sideRatio: 0.3, filmRatio: 0.25 }), {}, (document) => {
    document.querySelector = (selector) => (selector === '.maincol' ? maincol : null);
  });
  page.el('layout').clientWidth = 1000;
  page.context.__sizes = [];
  page.run('applySideW = (w) => __sizes.push(["side", w]); applyFilmH = (h) => __sizes.push(["film", h])');
  page.run('startPage()');
  assert.deepEqual(JSON.parse(JSON.stringify(page.get('__sizes'))), [['side', 300], ['film', 200]]);
  page.el('layout').clientWidth = 1200;
  page.fakes.window.dispatch('load');
  assert.deepEqual(JSON.parse(JSON.stringify(page.get('__sizes'))).slice(2), [['side', 360], ['film', 200]]);

  const unset = pageWith(JSON.stringify({ sideRatio: 0 }));
  unset.context.__sizes = [];
  unset.run('applySideW = (w) => __sizes.push(w); applyFilmH = (h) => __sizes.push(h)');
  unset.run('startPage()');
  unset.fakes.window.dispatch('load');
  assert.equal(unset.get('__sizes').length, 0, 'no ratio, no size');
});

test('changing any one setting writes all 18 fields in order, viewFilmOn equal to filmOn', () => {
  const changes = [
    // what the user does, the field it changes, its new value
    ['toggleAf()', 'afOn', false],
    ['toggleOverlay()', 'overlayOn', false],
    ["__el('sortSel').value = 'date'; __el('sortSel').listeners.change[0]()", 'sortKey', 'date'],
    ["__el('btnSortDir').listeners.click[0]()", 'sortDir', 'desc'],
    ["__el('afOpacityRange').value = '70'; __el('afOpacityRange').listeners.input[0]()", 'afOpacity', 0.7],
  ];
  for (const [action, field, value] of changes) {
    for (const filmOn of [true, false]) {
      const page = startedWith({ filmOn, afOpacity: 5, loupeZoom: 10, lang: 'en' });
      page.run(action);
      const saved = savedObject(page);
      assert.deepEqual(Object.keys(saved), FIELDS, action);
      assert.equal(saved[field], value, action);
      assert.deepEqual([saved.filmOn, saved.viewFilmOn], [filmOn, filmOn], action);
      if (field !== 'afOpacity') assert.equal(saved.afOpacity, 1, 'a value clamped at start is saved clamped');
      assert.deepEqual([saved.loupeZoom, saved.lang, saved.fontSize, saved.sideRatio, saved.sideLayout],
        [3, 'en', 'm', null, DEFAULT_SIDE_LAYOUT], action);
    }
  }
});

test('storage that throws stops neither start-up nor a change', () => {
  const page = pageWith(JSON.stringify({ afOn: false }));
  page.fakes.localStorage.failing = true;
  assert.doesNotThrow(() => page.run('startPage()'));
  assert.equal(page.run("getSetting('afOn')"), true);
  assert.ok(page.el('sortSel'), 'the sort controls are built');
  assert.doesNotThrow(() => page.run('toggleAf()'));
  assert.equal(page.el('btnAf').classList.contains('active'), false);
});

// The calls start-up makes, in the order made; loadKV once per settings block.
const START_ORDER = ['startLog', 'wireSources', 'wireCompositionFilter', 'wireDropTarget', 'wireNavigation',
  'wireMarks', 'wireBulkCopy', 'wireAfOpacity', 'wireBurstJumps',
  // the mode wiring's first, silent call
  'setAppMode', 'applyTopState', 'syncViewChrome', 'syncFilmUI', 'updateLoupe',
  'wireImageLoad', 'wireZoomAndInput',
  'initDesktop',
  'loadKV', 'setLangSel', 'setFontSizeSel', 'setSortOrder',
  'initSidebarSections', 'initSettingsUI', 'initSortFilterUI', 'applyFontSize', 'startI18nObserver', 'applyLang',
  'loadKV', 'setAfOn', 'setOverlayOn', 'setPillLocked', 'setFilmOn', 'syncFilmUI', 'setAfOpacity', 'setCacheMode',
  'setLoupeDefaultZoom', 'setSideRatio', 'setFilmRatio', 'applySideW', 'applyFilmH', 'restoreSideOpen',
  'applySideState', 'restoreFilmCollapsed', 'syncFilmUI', 'restoreTopOpen', 'applyTopState', 'refreshAfterPanelResize',
  'updateLoupe', 'syncViewChrome',
  'syncFilmUI', 'applyCacheProfile', 'updateStats', 'syncViewChrome', 'syncFilmUI', 'updateLoupe',
  // the desktop continuation, once the host answers: memory, then view mode for the launch photo
  'onHostMemory', 'applyCacheProfile', 'setAppMode', 'applyTopState', 'syncViewChrome', 'syncFilmUI', 'updateLoupe',
  'openDesktopFile'];
const RECORDED = [...new Set(START_ORDER)];

function recordingPage(storeText, host) {
  const page = pageWith(storeText, host ? { __HOST__: host, performance } : {});
  page.context.__order = [];
  page.run(`for (const name of ${JSON.stringify(RECORDED)}) {
    const fn = eval(name);
    eval(name + ' = function (...args) { __order.push(name); return fn.apply(this, args); }');
  }
  openDesktopFile = () => { __order.push('openDesktopFile'); };`);
  return page;
}

const calls = (page) => [...page.get('__order')];

const desktopHost = () => ({
  core: { invoke: (command) => Promise.resolve(command === 'total_memory_mb' ? 16384 : '/photos/IMG_0001.JPG') },
});

test('start-up runs its steps in order; the desktop continuation resumes only after the last', async () => {
  const stored = JSON.stringify({ loupeZoom: 2, sideRatio: 0.3, filmRatio: 0.2, sideOpen: false, filmCollapsed: true,
    topOpen: false });
  const page = recordingPage(stored, desktopHost());
  page.context.__modes = [];
  page.run('const recordMode = setAppMode; setAppMode = (mode) => { __modes.push(mode); recordMode(mode); }');
  page.run('startPage()');
  assert.equal(page.fakes.document.body.classList.contains('desktop'), true);
  assert.deepEqual([...page.get('__modes')], ['select']);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(calls(page), START_ORDER);
});

test('the launch photo is asked with the memory, and still taken after the memory answer', async () => {
  let answerMemory;
  const asked = [];
  const host = {
    core: {
      invoke: (command) => {
        asked.push(command);
        if (command === 'total_memory_mb') return new Promise((resolve) => { answerMemory = () => resolve(16384); });
        return Promise.resolve('/photos/IMG_0001.JPG');
      },
    },
  };
  const page = recordingPage(undefined, host);
  page.run('startPage()');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(asked, ['total_memory_mb', 'get_launch_file']);
  const before = calls(page).length;
  assert.ok(!calls(page).includes('openDesktopFile'), 'the launch photo waited for the memory answer');
  answerMemory();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(calls(page).slice(before),
    ['onHostMemory', 'applyCacheProfile', 'setAppMode', 'applyTopState', 'syncViewChrome', 'syncFilmUI', 'updateLoupe',
      'openDesktopFile']);
});

test('a host that refuses both questions leaves the mode and opens nothing', async () => {
  const host = { core: { invoke: () => Promise.reject(new Error('refused')) } };
  const page = recordingPage(undefined, host);
  page.run('startPage()');
  const before = calls(page).length;
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(calls(page).slice(before), []);
});

test('the browser build neither marks the body nor asks a host; unsaved panel fields skip their steps', () => {
  const page = recordingPage(undefined);
  page.run('startPage()');
  assert.equal(page.fakes.document.body.classList.contains('desktop'), false);
  const order = calls(page);
  for (const name of ['setAppMode', 'initDesktop', 'setLoupeDefaultZoom', 'applySideW',
    'applyFilmH', 'applySideState', 'applyTopState']) assert.ok(!order.includes(name), name);
  assert.deepEqual(order.slice(order.indexOf('setFilmOn'), order.indexOf('setCacheMode') + 1),
    ['setFilmOn', 'syncFilmUI', 'setAfOpacity', 'setCacheMode']);
});

test('storage that throws while reading does not stop start-up', () => {
  const page = recordingPage(JSON.stringify({ afOn: false }));
  page.fakes.localStorage.failing = true;
  assert.doesNotThrow(() => page.run('startPage()'));
  assert.deepEqual(calls(page).slice(-5), ['applyCacheProfile', 'updateStats', 'syncViewChrome', 'syncFilmUI', 'updateLoupe']);
  assert.equal(page.run("getSetting('afOn')"), true);
});

test('a failure in the first block leaves its later fields at their defaults; start-up goes on', () => {
  const page = pageWith(JSON.stringify({ lang: 'en', fontSize: 'l', sortKey: 'date', afOn: false }));
  page.run("setFontSizeSel = () => { throw new Error('broken'); }");
  assert.doesNotThrow(() => page.run('startPage()'));
  assert.deepEqual(['lang', 'fontSize', 'sortKey', 'afOn'].map(page.setting), ['en', 'm', 'name', false]);
  assert.ok(page.el('sortSel'), 'the block\'s controls are still built');
});
