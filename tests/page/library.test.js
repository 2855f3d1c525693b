'use strict';
// Photo records: pairing, sort, the view list and its filters, counters,
// sort settings and the load indicator.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml } = require('./fakes');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const MARKUP = pageMarkup();

function openPage(parts = {}) {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP), ...parts });
  page.module('start').wireChanges();
  const el = (id) => page.fakes.document.getElementById(id);
  // Every action here runs with the redraw it announced.
  return { ...page, run: page.act, el, records: page.module('library/records'), view: page.module('library/view-list') };
}

const file = (name, extra = {}) => ({ name, size: 1000, lastModified: 0, ...extra });
const entries = (...names) => names.map((name) => ({ file: file(name) }));

/** Loads records straight into the model, the way a source does before applyFilter. */
function withItems(page, names, mutate = () => {}) {
  page.records.setItems(page.records.buildItems(entries(...names)));
  page.view.setCurIdx(0);
  mutate(page);
  page.act(() => page.view.applyFilter());
}

const keysOf = (list) => list.map((it) => it.key);
// Values made in the page's context have that context's prototypes.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('pairing joins a JPEG and its RAW files by lower-cased base name', () => {
  const { buildItems, compOf } = openPage().records;
  const [item, ...rest] = buildItems(entries('IMG_0001.JPG', 'IMG_0001.CR3', 'img_0001.cr2'));
  assert.equal(rest.length, 0);
  assert.equal(item.key, 'img_0001');
  assert.equal(item.base, 'IMG_0001');
  assert.equal(item.displayName, 'IMG_0001.JPG');
  assert.equal(item.jpg.name, 'IMG_0001.JPG');
  assert.deepEqual(plain(item.raws.map((r) => r.name)), ['IMG_0001.CR3', 'img_0001.cr2']);
  assert.equal(compOf(item), 'jpgraw');
});

test('pairing table: later JPEGs replace, RAW kinds keep their order, other kinds are skipped', () => {
  const { buildItems, compOf } = openPage().records;
  const summary = (list) => list.map((it) => [it.key, it.base, it.displayName, it.jpg && it.jpg.name,
    it.raws.map((r) => r.name).join(','), compOf(it)]);
  const cases = [
    // one photo whose JPEG is the later one; the base stays the first file's
    [['a.jpeg', 'A.JPG'], [['a', 'a', 'A.JPG', 'A.JPG', '', 'jpg']]],
    // the RAW first: the base is the RAW's, the display name the JPEG's
    [['B.NEF', 'b.jpg'], [['b', 'B', 'b.jpg', 'b.jpg', 'B.NEF', 'jpgraw']]],
    // several RAW kinds, in the order handed over
    [['c.raf', 'c.dng', 'C.ARW', 'c.orf', 'c.rw2', 'c.pef', 'c.raw'],
      [['c', 'c', 'c.raf', null, 'c.raf,c.dng,C.ARW,c.orf,c.rw2,c.pef,c.raw', 'raw']]],
    // names with several dots split at the last one
    [['x.tar.cr3', 'x.tar.jpg.txt'], [['x.tar', 'x.tar', 'x.tar.cr3', null, 'x.tar.cr3', 'raw']]],
    // skipped: no dot, other kinds, a photo extension in the middle
    [['photo', 'x.txt', 'x.JPG.tmp', 'y.png', 'z.crw'], []],
  ];
  for (const [names, expected] of cases) {
    assert.deepEqual(plain(summary(buildItems(entries(...names)))), expected, names.join(' '));
  }
});

test('pairing keeps handles, paths and relative paths of each file', () => {
  const [item] = openPage().records.buildItems([
    { file: file('a.jpg'), handle: 'hj', path: '/p/a.jpg', relPath: 'a.jpg' },
    { file: file('a.cr3'), path: '/p/a.cr3' },
  ]);
  assert.deepEqual([item.jpgHandle, item.jpgPath, item.jpgRel], ['hj', '/p/a.jpg', 'a.jpg']);
  assert.deepEqual({ ...item.raws[0], file: undefined }, { file: undefined, handle: null, name: 'a.cr3', path: '/p/a.cr3', rel: 'a.cr3' });
});

test('name order counts digit runs by value and keeps equal names in input order', () => {
  const list = openPage().records.buildItems(entries('IMG_10.jpg', 'b.jpg', 'IMG_2.jpg', 'B.cr3', 'é.jpg', 'e.cr2'));
  // b and B are one photo; é and e compare equal but are two keys, kept in input order.
  assert.deepEqual(plain(list.map((it) => it.base)), ['b', 'é', 'e', 'IMG_2', 'IMG_10']);
});

test('sorting by name and by date, both directions, with the name tie-break', () => {
  const page = openPage();
  const files = [
    { file: file('b.jpg', { lastModified: 2000 }) },
    { file: file('a.jpg', { lastModified: 2000 }) },
    { file: file('c.jpg', { lastModified: 1000 }) },
    // RAW-only: the first RAW file's time; a known capture time wins over file times
    { file: file('d.cr3', { lastModified: 500 }) },
    { file: file('e.jpg', { lastModified: 9000 }) },
  ];
  const { records } = page;
  records.setItems(records.buildItems(files));
  records.itemByKey('e').ts = 1500;
  const { takeSetting } = page.module('core/settings-store');
  const order = (key, dir) => {
    takeSetting('sortKey', key);
    takeSetting('sortDir', dir);
    page.act(() => records.sortItems());
    return records.items.map((it) => it.key).join('');
  };
  assert.equal(order('name', 'asc'), 'abcde');
  assert.equal(order('name', 'desc'), 'edcba');
  assert.equal(order('date', 'asc'), 'dceab');
  assert.equal(order('date', 'desc'), 'baecd', 'desc reverses the name tie-break too');
});

test('itemTs falls back from the capture time to the JPEG, then the first RAW file, then 0', () => {
  const { get } = openPage();
  const itemTs = get('itemTs');
  const raw = (t) => ({ file: file('x.cr3', { lastModified: t }) });
  assert.equal(itemTs({ ts: 5, jpg: file('x.jpg', { lastModified: 7 }), raws: [] }), 5);
  assert.equal(itemTs({ ts: 0, jpg: file('x.jpg', { lastModified: 7 }), raws: [raw(9)] }), 7);
  assert.equal(itemTs({ jpg: file('x.jpg', { lastModified: 0 }), raws: [raw(9)] }), 9);
  assert.equal(itemTs({ jpg: null, raws: [] }), 0);
});

test('composition filter lists each kind and its counts add up', () => {
  const page = openPage();
  const sel = page.el('filterSel');
  Object.defineProperty(sel, 'options', { value: ['all', 'jpg', 'jpgraw', 'raw'].map((value) => ({ value, textContent: '' })) });
  page.act(() => page.module('library/controls').syncFilterCounts());
  assert.deepEqual(sel.options.map((o) => o.textContent), ['すべて', 'JPGのみ', 'JPG+RAW', 'RAWのみ'], 'no counts while nothing is loaded');
  withItems(page, ['a.jpg', 'b.jpg', 'b.nef', 'c.cr3', 'd.jpg', 'e.dng', 'e.cr2']);
  assert.deepEqual(sel.options.map((o) => o.textContent), ['すべて（5）', 'JPGのみ（2）', 'JPG+RAW（1）', 'RAWのみ（2）']);
  const cases = { all: 'abcde', jpg: 'ad', jpgraw: 'b', raw: 'ce' };
  for (const [value, keys] of Object.entries(cases)) {
    sel.value = value;
    page.act(() => page.view.applyFilter());
    assert.equal(keysOf(page.view.viewList).join(''), keys, value);
  }
});

test('filter chain: place, then composition, then favourites view over group; id 0 counts', () => {
  const page = openPage();
  withItems(page, ['a.jpg', 'b.jpg', 'b.cr3', 'c.jpg', 'd.jpg', 'e.cr3']);
  const view = (setup) => {
    page.run(`placeFilter = null; groupFilter = null; setViewModeState('all'); picked = new Map(); ${setup}; applyFilter();`);
    return keysOf(page.view.viewList).join('');
  };
  page.run(`clusters = [{ id: 0, lat: 1, lon: 2, keys: ['a', 'b', 'e'] }];
            burstGroups = [{ id: 0, keys: ['c', 'd', 'e'], start: 0, end: 1 }];`);
  assert.equal(view(''), 'abcde');
  assert.equal(view('placeFilter = 0'), 'abe', 'place id 0 is a set filter');
  assert.equal(view('placeFilter = 7'), '', 'a place that no longer exists lets nothing pass');
  assert.equal(view('groupFilter = 0'), 'cde', 'group id 0 is a set filter');
  assert.equal(view('groupFilter = 5'), 'abcde', 'a group that does not exist narrows nothing');
  assert.equal(view('placeFilter = 0; groupFilter = 0'), 'e');
  page.el('filterSel').value = 'jpg';
  assert.equal(view('placeFilter = 0'), 'a', 'the composition applies after the place');
  page.el('filterSel').value = 'all';
  assert.equal(view("setViewModeState('fav'); picked.set('a', true); picked.set('d', true); groupFilter = 0"), 'ad',
    'the favourites view ignores the group filter');
});

test('curIdx follows keepKey when it is in view, else keeps its number clamped', () => {
  const page = openPage();
  withItems(page, ['a.jpg', 'b.jpg', 'c.jpg', 'd.cr3', 'e.cr3']);
  const at = (setup, keepKey) => {
    page.run(`${setup}; applyFilter(${keepKey === undefined ? '' : JSON.stringify(keepKey)})`);
    return page.view.curIdx;
  };
  page.el('filterSel').value = 'all';
  assert.equal(at('curIdx = 0', 'd'), 3);
  assert.equal(at('curIdx = 4', 'missing'), 4, 'a key not in view keeps the number');
  page.el('filterSel').value = 'raw';
  assert.equal(at('curIdx = 4', 'a'), 1, 'clamped to the new last index');
  assert.equal(page.view.current().key, 'e');
  page.el('filterSel').value = 'jpgraw';
  assert.equal(at('curIdx = 3'), 0, 'an empty view gives 0');
  assert.equal(page.view.current(), null);
});

test('counters: the position is taken in items, the total is the whole list', () => {
  const page = openPage();
  const { updateStats } = page.module('layout/counters');
  updateStats();
  assert.equal(page.el('counter').innerHTML, '<b>–</b>/ – 枚');
  assert.equal(page.el('statSize').textContent, '0 MB');
  const names = Array.from({ length: 500 }, (_, i) => `IMG_${i + 1}.jpg`).concat(['IMG_217.cr3', 'IMG_300.cr3', 'IMG_301.cr3']);
  withItems(page, names);
  page.el('filterSel').value = 'jpgraw';
  page.run("curIdx = 0; applyFilter(); picked.set('img_1', true); delCand.set('img_2', true); updateStats();");
  assert.deepEqual(plain(keysOf(page.view.viewList)), ['img_217', 'img_300', 'img_301']);
  const text = (id) => page.el(id).textContent;
  assert.equal(page.el('counter').innerHTML, '<b>217</b>/ 500 枚');
  assert.deepEqual(
    ['statTotal', 'statRaw', 'statPicked', 'favCount', 'statSize'].map(text),
    ['500', '3', '1', '（1）', page.module('core/format').fmtSize(1000)]);
  page.el('filterSel').value = 'raw';
  page.act(() => page.view.applyFilter());
  assert.equal(page.el('counter').innerHTML, '<b>–</b>/ 500 枚', 'photos but an empty view');
});

test('counters write the overlay position, the bar width and the deletion count when present', () => {
  const page = openPage();
  for (const id of ['progressBar', 'curOverlayPos', 'delCount']) page.fakes.document.addElement(id);
  withItems(page, ['a.jpg', 'b.jpg', 'c.jpg']);
  page.run("curIdx = 2; delCand.set('a', true); updateStats();");
  assert.equal(page.el('curOverlayPos').textContent, '3 / 3');
  assert.equal(page.el('progressBar').style.width, '100%');
  assert.equal(page.el('delCount').textContent, '（1件）');
  page.run('delCand = new Map(); setItems([]); viewList = []; updateStats();');
  assert.deepEqual([page.el('curOverlayPos').textContent, page.el('progressBar').style.width, page.el('delCount').textContent],
    ['', '0%', '']);
});

test('the staged total wins only while it is larger than the loaded photos', () => {
  const page = openPage();
  withItems(page, ['a.jpg', 'b.jpg']);
  const total = (override) => page.run(`totalOverride = ${override}; totalPhotosCount()`);
  assert.equal(total('null'), 2);
  assert.equal(total(2000), 2000);
  assert.equal(total(1), 2);
});

test('jumpToKey clears the place, group, composition and favourites view for a photo out of view', () => {
  const page = openPage();
  withItems(page, ['a.jpg', 'b.jpg', 'c.cr3']);
  page.el('filterSel').value = 'jpg';
  page.run(`clusters = [{ id: 0, lat: 0, lon: 0, keys: ['a'] }]; placeFilter = 0; groupFilter = 3;
            setViewModeState('fav'); setViewMode = (m) => { setViewModeState(m); }; picked.set('a', true); applyFilter();`);
  page.run("jumpToKey('c')");
  assert.deepEqual([page.get('placeFilter'), page.get('groupFilter'), page.get('viewMode'), page.el('filterSel').value],
    [null, null, 'all', 'all']);
  assert.equal(page.view.current().key, 'c');
});

test('the load indicator shows the folder load before the scan, with an exact whole percentage', () => {
  const page = openPage();
  page.fakes.document.addElement('viewLoadIndicator', { hidden: true });
  const show = (setup) => {
    page.run(`${setup}; updateLoadIndicator(); syncViewLoadIndicator();`);
    const top = page.el('loadIndicator');
    assert.equal(top.hidden, page.el('viewLoadIndicator').hidden);
    return top.hidden ? null : top.textContent;
  };
  const cases = [
    // byte load, scan, text
    ['{active:true,done:29,total:100}', '{active:true,done:1,total:3}', '読み込み中 … 29 / 100 枚（29%）'],
    ['{active:true,done:57,total:100}', '{active:false,done:0,total:0}', '読み込み中 … 57 / 100 枚（57%）'],
    ['{active:true,done:5,total:0}', '{active:true,done:2,total:3}', '読み込み中 … 2 / 3 枚（66%）'],
    ['{active:false,done:0,total:0}', '{active:true,done:3,total:3}', '読み込み中 … 3 / 3 枚（100%）'],
    ['{active:false,done:0,total:0}', '{active:false,done:3,total:3}', null],
  ];
  for (const [bytes, scan, text] of cases) {
    assert.equal(show(`byteLoad = ${bytes}; scanProgress = ${scan}`), text, `${bytes} ${scan}`);
  }
});

test('in view mode the bar\'s load indicator is written while its bar shows, and brought up to date when it appears', () => {
  const page = openPage();
  const indicator = page.fakes.document.addElement('viewLoadIndicator', { hidden: true });
  const bar = page.fakes.document.addElement('viewTopBar');
  page.module('layout/app-mode').setAppModeValue('view');
  page.run('byteLoad = {active:true,done:29,total:100}; updateLoadIndicator(); syncViewLoadIndicator();');
  assert.deepEqual([indicator.hidden, indicator.textContent], [true, ''], 'under the hidden bar nothing is written');
  assert.equal(page.el('loadIndicator').textContent, '読み込み中 … 29 / 100 枚（29%）');
  page.module('layout/view-hover').onTopEdgeEnter();
  assert.equal(bar.classList.contains('show'), true);
  assert.deepEqual([indicator.hidden, indicator.textContent], [false, '読み込み中 … 29 / 100 枚（29%）'], 'the bar shows it at once');
  page.run('byteLoad = {active:false,done:0,total:0}; updateLoadIndicator(); syncViewLoadIndicator();');
  assert.equal(indicator.hidden, true, 'while the bar shows it follows the load');
});

test('bgYield waits until the user\'s last action is 200 ms old, at most 3 s, then a short timer', async () => {
  const page = openPage();
  const { clock } = page.fakes;
  const waited = async (sinceChange) => {
    page.run(`lastInteractAt = ${clock.now - sinceChange}`);
    const start = clock.now;
    let done = false;
    page.run('bgYield()').then(() => { done = true; });
    while (!done) {
      await new Promise((resolve) => setImmediate(resolve));
      if (!done) clock.advance(10);
    }
    return clock.now - start;
  };
  assert.equal(await waited(10000), 20, 'no recent change: only the idle fallback');
  for (const since of [50, 130, 190]) {
    assert.equal(await waited(since), 200 - since + 20, `${since} ms after the action: wakes as its 200 ms end, not a poll later`);
  }
  page.run('globalThis.busy = setInterval(() => { lastInteractAt = Date.now(); }, 50)');
  assert.equal(await waited(0), 3000 + 20, 'never longer than 3 s');
  page.run('clearInterval(globalThis.busy)');
});

test('only the user\'s own actions count as interaction: shows of a merge, a scan step or a restore do not', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']));
  const { clock, document } = page.fakes;
  const view = page.module('library/view-list');
  const stamp = () => page.get('lastInteractAt');
  page.run('lastInteractAt = 0');
  const shows = [
    ['a load', () => page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']))],
    ['a merge', () => page.module('sources/replace-source').mergeLoadedEntries(
      photoFiles(['e.jpg', 'b.cr3']).map((file) => ({ file })), 'test')],
    ['the scan\'s date resort', () => {
      page.module('core/settings-store').takeSetting('sortKey', 'date');
      view.resortKeepingCurrent();
    }],
    ['a filter rebuild', () => view.applyFilter(view.current().key)],
    ['a zoom restore', () => page.module('viewer/zoom').restoreZoom({ s: 2, x: 10, y: 5 })],
    ['a redraw in place', () => page.module('viewer/display').showCurrent(true)],
  ];
  for (const [what, run] of shows) {
    clock.advance(1000);
    await run();
    await drain(page);
    assert.equal(stamp(), 0, what);
  }
  const actions = [
    ['a key', 'keydown', { key: 'ArrowRight', target: { tagName: 'BODY' } }],
    ['the pointer', 'pointerdown', { button: 0, target: page.el('stage') }],
    ['the wheel', 'wheel', { deltaY: 100, deltaMode: 0, target: page.el('stage') }],
    ['a button', 'click', { target: page.el('btnNext') }],
  ];
  for (const [what, type, fields] of actions) {
    clock.advance(1000);
    const event = { type, preventDefault() {}, stopPropagation() {}, ...fields };
    for (const fn of document.listeners[type] || []) fn(event);
    assert.equal(stamp(), clock.now, what);
  }
});
