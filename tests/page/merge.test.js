'use strict';
// The staged load's merge places only what it adds, yet every merge leaves
// the order, the view, the counters and the current photo exactly as a
// rebuild from every file read would: over both sort keys and directions,
// each composition filter and the favourites view, with pairs completed in a
// later merge, capture times learnt between merges, ties of equal names and
// times, and a sort change half-way.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml } = require('./fakes');

const MARKUP = pageMarkup();

const entry = (name, lastModified) => ({ file: { name, size: 1000 + name.length, lastModified }, path: `/p/${name}`, relPath: name });

// Files in reading order, in the batches the load hands over: the first
// shows, each later one is merged. Comments name what a batch tries.
const BATCHES = [
  [entry('IMG_05.jpg', 5000), entry('IMG_05.cr3', 5000), entry('IMG_06.cr3', 6100), entry('IMG_04.jpg', 4000),
    entry('IMG_07.jpg', 7000), entry('café.jpg', 3000)],
  // a RAW joins a shown JPEG; IMG_1 ties IMG_03 on time; cafe ties café on name and time; b has no time at all
  [entry('IMG_04.nef', 4000), entry('IMG_1.jpg', 3000), entry('IMG_03.jpg', 3000), entry('IMG_08.cr3', 8000),
    entry('cafe.jpg', 3000), entry('b.jpg', 0)],
  // a JPEG joins a shown RAW and moves it in the date order; IMG_01 ties IMG_1 on name and time
  [entry('IMG_06.jpg', 500), entry('IMG_01.jpg', 3000), entry('IMG_02.jpg', 2000), entry('IMG_02.dng', 2000),
    entry('IMG_07.cr2', 7000)],
  // a JPEG joins a photo first merged as RAW-only; a second RAW file joins a pair
  [entry('IMG_08.jpg', 8000), entry('IMG_09.jpg', 9000), entry('a.cr3', 1), entry('IMG_04.dng', 4000)],
];
// Capture times the background scan learns before merge i (photo key -> ms; 0 clears).
const SCAN_BEFORE_MERGE = [{}, { img_07: 100, 'café': 9500 }, { img_07: 0, img_05: 4000 }];
const FAV_LEDGER = ['img_05', 'img_08', 'img_02'];
const VIEWS = { all: 'img_06', jpg: 'img_04', jpgraw: 'img_05', raw: 'img_06', fav: 'img_05' }; // view -> photo shown first

function openPage() {
  const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) });
  page.run('wireChanges()');
  const sel = page.fakes.document.getElementById('filterSel');
  Object.defineProperty(sel, 'options', { value: ['all', 'jpg', 'jpgraw', 'raw'].map((value) => ({ value, textContent: '' })) });
  // Every action here runs with the redraw it announced.
  return { ...page, run: page.act, el: (id) => page.fakes.document.getElementById(id) };
}

/** What a rebuild from every file read gives: all files paired afresh, stably sorted by the present order. */
function rebuilt(page, read, scanTs, before) {
  const compareNames = page.module('library/records').compareNames;
  const sortKey = page.run("getSetting('sortKey')");
  const dir = page.run("getSetting('sortDir')") === 'desc' ? -1 : 1;
  const itemTs = (it) => scanTs[it.key] || (it.jpg && it.jpg.lastModified) || (it.raws.length && it.raws[0].file.lastModified) || 0;
  const compare = (a, b) => (sortKey === 'date' && itemTs(a) !== itemTs(b) ? (itemTs(a) < itemTs(b) ? -1 : 1)
    : compareNames(a.base, b.base));
  const order = page.module('library/records').buildItems(read).sort((a, b) => dir * compare(a, b));
  const comp = page.el('filterSel').value || 'all';
  const picked = page.module('marks/sets').picked;
  const view = order.filter((it) => (comp === 'all' || page.module('library/records').compOf(it) === comp)
    && (page.module('library/view-list').viewMode !== 'fav' || picked.has(it.key)));
  const kept = view.findIndex((it) => it.key === before.key);
  const cur = view[kept >= 0 ? kept : Math.min(before.idx, view.length - 1)];
  return {
    order: order.map((it) => it.key),
    files: order.map((it) => [it.key, it.displayName, it.jpg && it.jpg.name, it.raws.map((r) => r.name).join(',')]),
    view: view.map((it) => it.key),
    current: cur ? cur.key : null,
    counter: `<b>${cur ? order.indexOf(cur) + 1 : '–'}</b>/ ${order.length} 枚`,
    statRaw: String(order.filter((it) => it.raws.length).length),
  };
}

function shownState(page) {
  const items = page.module('library/records').items;
  const cur = page.module('library/view-list').current();
  return {
    order: items.map((it) => it.key),
    files: items.map((it) => [it.key, it.displayName, it.jpg && it.jpg.name, it.raws.map((r) => r.name).join(',')]),
    view: page.module('library/view-list').viewList.map((it) => it.key),
    current: cur ? cur.key : null,
    counter: page.el('counter').innerHTML,
    statRaw: page.el('statRaw').textContent,
  };
}

/** One staged load through the table row; every merge is compared with the rebuild. */
function loadInBatches({ sortKey, sortDir, view, flipSortAt }) {
  const page = openPage();
  page.run(`takeSetting('sortKey', '${sortKey}'); takeSetting('sortDir', '${sortDir}');`);
  page.context.__batches = BATCHES;
  for (const key of FAV_LEDGER) page.run(`pickedNames.set(${JSON.stringify(key)}, true)`);
  if (view !== 'fav') page.el('filterSel').value = view;
  page.run("loadEntries(__batches[0], 'p')");
  if (view === 'fav') page.run("setViewModeState('fav')");
  page.run(`applyFilter(${JSON.stringify(VIEWS[view])})`);
  const scanTs = {};
  const read = [...BATCHES[0]];
  for (let i = 1; i < BATCHES.length; i += 1) {
    const row = `${sortKey} ${sortDir} ${view}${flipSortAt ? ` flip at ${flipSortAt}` : ''}, merge ${i}`;
    for (const [key, ts] of Object.entries(SCAN_BEFORE_MERGE[i - 1] || {})) {
      scanTs[key] = ts;
      page.run(`itemByKey(${JSON.stringify(key)}).ts = ${ts}`);
    }
    // the scan's closing resort, then the user switches the sort key
    if (flipSortAt === i) page.run("resortKeepingCurrent(); takeSetting('sortKey', getSetting('sortKey') === 'date' ? 'name' : 'date'); resortKeepingCurrent()");
    const cur = page.module('library/view-list').current();
    const before = { key: cur ? cur.key : null, idx: page.module('library/view-list').curIdx };
    read.push(...BATCHES[i]);
    page.run(`mergeLoadedEntries(__batches[${i}], 'p')`);
    assert.deepEqual(shownState(page), rebuilt(page, read, scanTs, before), row);
    assert.equal(page.module('library/opened-source').sourceLabel, `p（${page.module('library/records').items.length}枚）`, row);
  }
  return page;
}

test('every merge gives the order, files, view, counters and current photo of a rebuild from all files read', () => {
  for (const sortKey of ['name', 'date']) {
    for (const sortDir of ['asc', 'desc']) {
      for (const view of Object.keys(VIEWS)) {
        for (const flipSortAt of [0, 2]) loadInBatches({ sortKey, sortDir, view, flipSortAt });
      }
    }
  }
});

test('photos new at a merge take the favourites of the ledger; the ones already shown keep their marks', () => {
  const page = loadInBatches({ sortKey: 'name', sortDir: 'asc', view: 'fav', flipSortAt: 0 });
  assert.deepEqual([...page.module('marks/sets').picked.keys()].sort(), ['img_02', 'img_05', 'img_08']);
});

test('the rebuild of the table is not a trivial one: the cases move photos, leave views and break ties', () => {
  // A date sort puts the photo that gained its JPEG (IMG_06, now 500 ms) before the RAW-only times it had.
  const page = loadInBatches({ sortKey: 'date', sortDir: 'asc', view: 'all', flipSortAt: 0 });
  const order = page.module('library/records').items.map((it) => it.key);
  assert.ok(order.indexOf('img_06') < order.indexOf('img_02'));
  // equal names with equal times stand in the order first read, in both directions
  assert.ok(order.indexOf('img_1') < order.indexOf('img_01'));
  const desc = loadInBatches({ sortKey: 'date', sortDir: 'desc', view: 'all', flipSortAt: 0 }).get('items').map((it) => it.key);
  assert.ok(desc.indexOf('img_1') < desc.indexOf('img_01'));
  // the photo shown first in the RAW view gains its JPEG and leaves the view: the index stays, clamped
  const raw = loadInBatches({ sortKey: 'name', sortDir: 'asc', view: 'raw', flipSortAt: 0 });
  assert.notEqual(raw.module('library/view-list').current().key, 'img_06');
});
