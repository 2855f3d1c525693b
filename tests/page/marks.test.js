'use strict';
// Mark sets and name ledgers: set order, marks carried over by name across
// loads, toggling, the favourites view and the two sidebar lists.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml, FakeElement } = require('./fakes');

const MARKUP = pageMarkup();
const plain = (value) => JSON.parse(JSON.stringify(value));

/** An element that keeps appended children; setting its text empties it. */
function makeNode(tag) {
  const el = new FakeElement('', { tagName: String(tag).toUpperCase() });
  el.children = [];
  el.append = (...nodes) => { el.children.push(...nodes); };
  let text = '';
  Object.defineProperty(el, 'textContent', {
    get: () => text,
    set: (value) => { text = String(value); el.children = []; },
  });
  el.replaceChildren = (...nodes) => {
    el.textContent = nodes.map((n) => n.textContent ?? '').join('');
    el.children = nodes;
  };
  return el;
}

function openPage() {
  const doc = documentFromHtml(MARKUP);
  doc.createElement = makeNode;
  for (const id of ['pickedList', 'delList']) {
    const box = makeNode('div');
    box.id = id;
    doc.elements.set(id, box);
  }
  const page = createPage(WHOLE_PAGE, { document: doc }, { Blob, URL });
  // The display is the viewer's: here the change channel's pass only counts the redraws of the
  // current photo (true: the same photo as it stands) and refreshes the counters.
  const redraws = [];
  const { updateStats } = page.module('layout/counters');
  page.module('core/changes').on(['current', 'viewList', 'marks'], (announced) => {
    redraws.push(!announced.has('current') && !announced.has('viewList'));
    updateStats();
  });
  const el = (id) => doc.getElementById(id);
  const sets = page.module('marks/sets');
  // the sets and ledgers by name: the exported ones, else the module's own
  const keys = (name) => plain([...(name in sets ? sets[name] : page.get(name)).keys()]);
  const { loadEntries } = page.module('sources/replace-source');
  const load = (names, label = 'Folder') => page.act(() => loadEntries(names.map((name) => ({ file: { name, size: 1 } })), label));
  const view = page.module('library/view-list');
  /** Runs the steps with the redraw they announced, as every action here does. */
  const run = (steps) => page.act(typeof steps === 'string' ? steps : () => steps(sets, view));
  return { ...page, run, el, keys, load, sets, view, redraws: () => [...redraws] };
}

/** Rows of a sidebar list as [icon, name, tooltip]. */
const rows = (box) => box.children.map((row) => {
  const [icon, name] = row.children;
  // Only the file name is kept from the translator; the composition and the tooltip are not.
  const kept = name.children.filter((c) => c.className === 'nm').map((c) => c.textContent);
  return [icon.textContent, name.textContent, name.title, name.className, ...kept];
});

test('sets keep insertion order; marking again moves a key to the end; the ledgers follow', () => {
  const page = openPage();
  page.load(['a.jpg', 'b.jpg', 'c.jpg']);
  page.run((m) => [['b', true], ['a', true], ['c', true], ['b', false], ['b', true]].forEach(([key, on]) => m.favSet(key, on)));
  assert.deepEqual(page.keys('picked'), ['a', 'c', 'b']);
  assert.deepEqual(page.keys('pickedNames'), ['a', 'c', 'b']);
  page.run((m) => {
    m.favPreloadNames.set('a', true);
    m.favSet('a', false);
  });
  assert.deepEqual([page.keys('picked'), page.keys('pickedNames'), page.keys('favPreloadNames')], [['c', 'b'], ['c', 'b'], []]);
  page.run((m) => [['c', true], ['a', true], ['c', false]].forEach(([key, on]) => m.delSet(key, on)));
  assert.deepEqual([page.keys('delCand'), page.keys('delCandNames')], [['a'], ['a']]);
});

test('marks come back by name across loads and sources; an un-mark stays un-marked', () => {
  const page = openPage();
  page.load(['IMG_1.JPG', 'IMG_1.CR3', 'IMG_2.JPG', 'IMG_3.JPG'], 'A');
  page.run((m) => {
    m.favSet('img_3', true);
    m.favSet('img_1', true);
    m.delSet('img_2', true);
  });
  page.load(['other.jpg'], 'B');
  assert.deepEqual([page.keys('picked'), page.keys('delCand')], [[], []], 'the sets hold loaded photos only');
  page.load(['IMG_3.JPG', 'IMG_2.JPG', 'IMG_1.CR3'], 'ドロップしたファイル');
  assert.deepEqual(page.keys('picked'), ['img_1', 'img_3'], 'rebuilt in photo-list order');
  assert.deepEqual(page.keys('delCand'), ['img_2']);

  // A name a list file gave is un-marked: it stays off when the folder comes again.
  page.run("favPreloadNames.set('img_2', true); pickedNames.set('img_2', true)");
  page.load(['IMG_2.JPG'], 'A');
  assert.deepEqual(page.keys('picked'), ['img_2']);
  page.run((m) => m.favSet('img_2', false));
  page.load(['IMG_2.JPG'], 'A');
  assert.deepEqual(page.keys('picked'), []);
});

test('toggling the current photo: toasts with its base name, redraw in place; nothing without a photo', () => {
  const page = openPage();
  page.run((m) => {
    m.toggleFav();
    m.toggleDelCand();
  });
  assert.equal(page.el('toast').textContent, '');
  page.load(['IMG_7.JPG']);
  const before = page.redraws().length;
  const cases = [
    ['toggleFav', '★ お気に入りに登録しました：IMG_7'],
    ['toggleFav', 'お気に入りを解除しました：IMG_7'],
    ['toggleDelCand', '🗑 削除候補に入れました：IMG_7'],
    ['toggleDelCand', '削除候補から外しました：IMG_7'],
  ];
  for (const [call, text] of cases) {
    page.run((m) => m[call]());
    assert.equal(page.el('toast').textContent, text, call);
  }
  assert.deepEqual(page.redraws().slice(before), [true, true, true, true]);
  assert.equal(page.get('favSaveTimer'), null, 'given files are not a writable folder');
});

test('counters: favourites always in brackets, candidates only when there are any', () => {
  const page = openPage();
  page.load(['a.jpg', 'b.jpg']);
  assert.deepEqual([page.el('favCount').textContent, page.el('statPicked').textContent, page.el('delCount').textContent],
    ['（0）', '0', '']);
  page.run((m) => {
    m.toggleFav();
    m.toggleDelCand();
  });
  assert.deepEqual([page.el('favCount').textContent, page.el('statPicked').textContent, page.el('delCount').textContent],
    ['（1）', '1', '（1件）']);
});

test('the favourites view: narrows to favourites, toasts, and un-marking the current photo moves the next one up', () => {
  const page = openPage();
  page.load(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']);
  page.run((m) => {
    page.module('library/bursts').setGroupFilter(3);
    m.setViewMode('fav');
  });
  assert.equal(page.view.viewList.length, 0, 'no favourites: nothing to show');
  assert.equal(page.el('toast').textContent, 'お気に入りはまだありません。Insertで登録してください');
  assert.equal(page.module('library/bursts').groupFilter, null);
  assert.deepEqual([page.el('btnViewAll').classList.contains('active'), page.el('btnViewFav').classList.contains('active')], [false, true]);
  assert.match(page.fakes.localStorage.getItem('kv_oplog_v1'), /表示切替：お気に入りのみ/);

  page.run((m, view) => {
    m.setViewMode('all');
    for (const key of ['b', 'c', 'd']) m.favSet(key, true);
    view.setCurIdx(2);
  });
  page.run((m) => m.setViewMode('fav'));
  assert.equal(page.el('toast').textContent, '★ お気に入りのみ表示（🔍 ピントチェック小窓 ON）');
  assert.deepEqual(plain(page.view.viewList.map((it) => it.key)), ['b', 'c', 'd']);
  assert.equal(page.view.current().key, 'c', 'the current favourite stays current');
  page.run((m) => m.toggleFav());
  assert.deepEqual(plain(page.view.viewList.map((it) => it.key)), ['b', 'd']);
  assert.equal(page.view.current().key, 'd', 'the photo that moved up');
  page.run((m) => m.toggleFav());
  assert.equal(page.view.current().key, 'b', 'the last one when it was the last');
  page.run((m) => m.toggleFav());
  assert.equal(page.view.viewList.length, 0, 'un-marking the last favourite empties the view');

  page.run((m) => m.setViewMode('all'));
  assert.equal(page.view.viewList.length, 4);
  assert.match(page.fakes.localStorage.getItem('kv_oplog_v1'), /表示切替：すべて表示/);
  page.run((m) => m.setViewMode('all'));
  assert.equal(page.fakes.localStorage.getItem('kv_oplog_v1').match(/表示切替/g).length, 4, 'the same view again does nothing');
});

test('entering the favourites view with a non-favourite current photo starts at the first favourite', () => {
  const page = openPage();
  page.load(['a.jpg', 'b.jpg', 'c.jpg']);
  page.run((m, view) => {
    m.favSet('c', true);
    m.favSet('b', true);
    view.setCurIdx(0);
    m.setViewMode('fav');
  });
  assert.equal(page.view.current().key, 'b');
  page.run((m) => m.setViewMode('all'));
  assert.equal(page.view.current().key, 'b', 'returning keeps the photo');
  page.run((m) => m.setViewMode('fav'));
  page.load(['a.jpg']);
  assert.equal(page.view.viewMode, 'all', 'a load leaves the favourites view');
});

test('sidebar lists: rows in set order with composition, jump on click, un-mark by the button', () => {
  const page = openPage();
  page.load(['IMG_1.JPG', 'IMG_1.CR3', 'IMG_2.JPG', 'RAW_3.NEF', 'RAW_3.DNG']);
  const favBox = page.el('pickedList');
  const delBox = page.el('delList');
  assert.equal(favBox.innerHTML, '<p style="margin:0">まだありません。写真を表示して <kbd>Insert</kbd> を押してください。</p>');
  assert.equal(delBox.innerHTML, '<p style="margin:0">まだありません。写真を表示して <kbd>Delete</kbd> を押してください。</p>');

  page.run((m) => {
    for (const key of ['raw_3', 'img_1', 'img_2']) m.favSet(key, true);
    m.delSet('raw_3', true);
    page.module('layout/counters').updateStats();
  });
  const tip = 'クリックでこの写真へジャンプ';
  assert.deepEqual(rows(favBox), [
    ['★', 'RAW_3（RAWのみ）', tip, 'name', 'RAW_3'],
    ['★', 'IMG_1（JPG+RAW）', tip, 'name', 'IMG_1'],
    ['★', 'IMG_2（JPG）', tip, 'name', 'IMG_2'],
  ]);
  assert.deepEqual(rows(delBox), [['🗑', 'RAW_3（RAWのみ）', tip, 'name', 'RAW_3']]);
  assert.equal(favBox.children[0].children[0].style.color, 'var(--accent2)');
  assert.equal(delBox.children[0].children[0].style.color, 'var(--red)');

  page.run('globalThis.jumped = []; jumpToKey = (key) => jumped.push(key)');
  favBox.children[1].children[1].listeners.click[0]();
  assert.deepEqual(plain(page.get('jumped')), ['img_1']);

  const off = favBox.children[0].children[2];
  assert.equal(off.textContent, '外す');
  off.listeners.click[0]();
  assert.deepEqual(page.keys('picked'), ['img_1', 'img_2']);
  assert.equal(page.el('toast').textContent, 'お気に入りを解除しました');
  assert.equal(page.view.current().key, 'img_1', 'un-marking from the list does not show that photo');
  delBox.children[0].children[2].listeners.click[0]();
  assert.deepEqual(page.keys('delCand'), []);
  assert.equal(page.el('toast').textContent, '削除候補から外しました');
  assert.match(delBox.innerHTML, /まだありません/);
});

test('the buttons under the photo and in the top bar call the marks and the views', () => {
  const page = openPage();
  page.load(['a.jpg', 'b.jpg']);
  page.module('marks/list-actions').wireMarks();
  const click = (id) => page.el(id).listeners.click[0]();
  click('btnPick');
  click('btnDelCand');
  assert.deepEqual([page.keys('picked'), page.keys('delCand')], [['a'], ['a']]);
  click('btnViewFav');
  assert.equal(page.view.viewMode, 'fav');
  click('btnViewAll');
  assert.equal(page.view.viewMode, 'all');
});
