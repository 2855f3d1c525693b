'use strict';
// Panels: clamps and ratios, the stored section layout, handles and splitters by
// pointer events, peeks on the fake clock, pins, and which actions save.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { FakeElement, documentFromHtml, makeStorage } = require('./fakes');

const MARKUP = pageMarkup();
const KV_KEY = 'kv_settings_v1';
const IDS = ['loupe', 'finish', 'stats', 'burst', 'place', 'fav', 'del', 'exif', 'keys'];
const plain = (value) => JSON.parse(JSON.stringify(value));

/**
 * A started page whose layout is `width` wide (right edge at `width`) and whose main column is
 * `height` high (bottom at `height`) with an under bar of `underbar` px; stored is the settings object.
 */
function panelPage({ width = 1000, height = 700, underbar = 80, stored, host } = {}) {
  const document = documentFromHtml(MARKUP);
  const maincol = new FakeElement('');
  const side = new FakeElement('');
  document.querySelector = (selector) => ({ '.maincol': maincol, '.side': side })[selector] || null;
  const layout = document.getElementById('layout');
  const box = (el, rect) => { el.getBoundingClientRect = () => ({ top: 0, left: 0, ...rect() }); };
  layout.clientWidth = width;
  box(layout, () => ({ right: layout.clientWidth, width: layout.clientWidth }));
  maincol.clientHeight = height;
  box(maincol, () => ({ bottom: maincol.clientHeight, height: maincol.clientHeight }));
  document.getElementById('underbar').offsetHeight = underbar;
  const storage = makeStorage(stored ? { [KV_KEY]: JSON.stringify(stored) } : {});
  let saves = 0;
  const setItem = storage.setItem.bind(storage);
  storage.setItem = (key, value) => { if (key === KV_KEY) saves += 1; setItem(key, value); };
  const frames = [];
  const globals = { requestAnimationFrame: (fn) => frames.push(fn) };
  if (host) globals.__HOST__ = host;
  const page = createPage(WHOLE_PAGE, { document, storage }, globals);
  page.module('start').startPage();
  const el = (id) => document.getElementById(id);
  return {
    ...page,
    el,
    layout,
    maincol,
    side,
    saves: () => saves,
    saved: () => JSON.parse(storage.getItem(KV_KEY)),
    runFrames: () => { for (const fn of frames.splice(0)) fn(); },
    frameCount: () => frames.length,
    sizes: page.module('layout/panel-sizes'),
    panels: page.module('layout/panels'),
    ops: () => plain(page.module('core/log').opLog).map((line) => line.replace(/^\[[^\]]*\] /, '')),
  };
}

/** Pointer events straight to an element's listeners: press at `from`, moves through `path`, `end` at the last. */
function drag(el, from, path, end = 'pointerup') {
  const event = ([x, y]) => ({ button: 0, pointerId: 7, clientX: x, clientY: y, preventDefault() {} });
  const fire = (type, at) => { for (const fn of [...(el.listeners[type] || [])]) fn(event(at)); };
  fire('pointerdown', from);
  for (const at of path) fire('pointermove', at);
  fire(end, path.length ? path[path.length - 1] : from);
}

test('clamps: the side panel 240 .. 640 on a 1,000 px layout, 240 on 560 px; the filmstrip 86 .. 450', () => {
  const cases = [
    // layout width, asked width, clamped
    [1000, 100, 240], [1000, 500, 500], [1000, 640, 640], [1000, 2000, 640],
    [560, 100, 240], [560, 400, 240], [560, 2000, 240],
    [2000, 900, 720],
  ];
  for (const [width, asked, expected] of cases) {
    const page = panelPage({ width });
    assert.equal(page.sizes.clampSideW(asked), expected, `${width}: ${asked}`);
  }
  const page = panelPage({ height: 700, underbar: 80 });
  assert.deepEqual([10, 86, 300, 450, 1000].map((h) => page.sizes.clampFilmH(h)), [86, 86, 300, 450, 450]);
});

test('applySideW and applyFilmH write the CSS variables and the fractions of their areas', () => {
  const page = panelPage({ width: 1000, height: 700 });
  page.sizes.applySideW(500);
  page.sizes.applyFilmH(140);
  assert.equal(page.layout.style.getPropertyValue('--sidew'), '500px');
  assert.equal(page.el('filmstrip').style.getPropertyValue('--filmh'), '140px');
  assert.deepEqual([page.setting('sideRatio'), page.setting('filmRatio')], [0.5, 0.2]);
});

test('normSideLayout: any stored value becomes the nine ids with known flags and whole caps', () => {
  const DEFAULT = { order: IDS, hidden: {}, heights: {} };
  const cases = [
    // stored value, expected layout
    [{ order: ['del', 'del', 'zzz', 'fav'], hidden: { exif: 1, zzz: true }, heights: { keys: 59, fav: '300.4' } },
      { order: ['del', 'fav', 'loupe', 'finish', 'stats', 'burst', 'place', 'exif', 'keys'], hidden: { exif: true },
        heights: { fav: 300 } }],
    [null, DEFAULT],
    [undefined, DEFAULT],
    [['keys', 'loupe'], DEFAULT],
    ['keys', DEFAULT],
    [42, DEFAULT],
    [{ order: 'keys', hidden: ['loupe'], heights: [300] }, DEFAULT],
    // a stored list or string lends no "keys" of its prototype
    [{ hidden: [], heights: 'x' }, DEFAULT],
    [{ heights: { fav: NaN, del: Infinity, keys: 2401, exif: 2400, place: 60, burst: 59.9, stats: '2399.6', loupe: '2400.4' } },
      { order: IDS, hidden: {}, heights: { exif: 2400, place: 60, stats: 2400 } }],
    [{ heights: { fav: null, del: true, keys: '', exif: -300, place: '1e3' } },
      { order: IDS, hidden: {}, heights: { place: 1000 } }],
    [{ hidden: { loupe: 0, fav: '', del: 'yes', keys: false, burst: {} } },
      { order: IDS, hidden: { del: true, burst: true }, heights: {} }],
  ];
  const { normSideLayout } = panelPage().module('layout/side-layout');
  for (const [stored, expected] of cases) {
    assert.deepEqual(plain(normSideLayout(stored)), expected, JSON.stringify(stored));
  }
  const hostile = JSON.parse('{"order":["__proto__","keys"],"hidden":{"__proto__":{"fav":true},"constructor":true},'
    + '"heights":{"__proto__":300,"toString":200},"__proto__":{"order":["fav"]}}');
  const layout = normSideLayout(hostile);
  assert.deepEqual(plain(layout), { order: ['keys', ...IDS.filter((id) => id !== 'keys')], hidden: {}, heights: {} });
  assert.deepEqual([Object.keys(layout.hidden), Object.keys(layout.heights)], [[], []]);
  assert.equal(normSideLayout(null) !== normSideLayout(null), true, 'always a new record');
});

test('sideSecIdFromH2: every heading of the side panel, tested in order', () => {
  const headings = [...MARKUP.matchAll(/<h2>([^<]*)<\/h2>/g)].map(([, text]) => text);
  const { sideSecIdFromH2 } = panelPage().module('layout/side-layout');
  assert.deepEqual(headings.map(sideSecIdFromH2), IDS);
  const cases = [
    // both words: the deletion candidates are tested before the favourites
    ['お気に入りの削除候補', 'del'],
    ['キーボード', 'keys'],
    ['Keyboard', null],
    ['', null],
  ];
  for (const [text, id] of cases) assert.equal(sideSecIdFromH2(text), id, text);
});

test('a stored layout is restored normalised at start', () => {
  const page = panelPage({ stored: { sideLayout: { order: ['keys', 'zzz'], hidden: { fav: true }, heights: { del: 59 } } } });
  assert.deepEqual(plain(page.setting('sideLayout')), { order: ['keys', ...IDS.filter((id) => id !== 'keys')],
    hidden: { fav: true }, heights: {} });
  assert.equal(panelPage().setting('sideLayout'), null, 'none stored: the default comes with the sections');
});

test('handles: under 6 px is a click, 6 .. 24 px nothing, beyond 24 px opens and sizes', () => {
  const cases = [
    // handle, stored state, press, moves, open after, saves, size variable and value
    ['sideHandle', { sideOpen: false }, [995, 300], [[975, 300]], false, 0],
    ['sideHandle', { sideOpen: false }, [995, 300], [[990, 302]], true, 1],
    ['sideHandle', { sideOpen: false }, [995, 300], [[965, 300], [600, 300]], true, 1, '--sidew', '400px'],
    ['filmHandle', { filmCollapsed: true }, [500, 695], [[500, 675]], false, 0],
    ['filmHandle', { filmCollapsed: true }, [500, 695], [[500, 692]], true, 1],
    ['filmHandle', { filmCollapsed: true }, [500, 695], [[500, 665], [500, 420]], true, 1, '--filmh', '200px'],
    ['topHandle', { topOpen: false }, [500, 3], [[500, 23]], false, 0],
    ['topHandle', { topOpen: false }, [500, 3], [[500, 7]], true, 1],
    ['topHandle', { topOpen: false }, [500, 3], [[500, 40], [500, 60]], true, 1],
  ];
  const isOpen = {
    sideHandle: (page) => page.setting('sideOpen'),
    filmHandle: (page) => !page.setting('filmCollapsed'),
    topHandle: (page) => page.setting('topOpen'),
  };
  for (const [handle, stored, from, moves, open, saves, variable, value] of cases) {
    const page = panelPage({ stored });
    const name = `${handle} ${JSON.stringify(moves)}`;
    assert.equal(page.el(handle).hidden, false, name);
    drag(page.el(handle), from, moves);
    assert.equal(isOpen[handle](page), open, name);
    assert.equal(page.saves(), saves, name);
    assert.equal(page.el(handle).hidden, open, name);
    if (variable) {
      const target = variable === '--sidew' ? page.layout : page.el('filmstrip');
      assert.equal(target.style.getPropertyValue(variable), value, name);
      assert.ok(page.frameCount() <= 1, 'one refit per frame');
    }
  }
});

test('handle drags log their own line; clicks log as the pin does', () => {
  const dragged = panelPage({ stored: { sideOpen: false, filmCollapsed: true } });
  drag(dragged.el('sideHandle'), [995, 300], [[900, 300]]);
  drag(dragged.el('filmHandle'), [500, 695], [[500, 600]]);
  assert.deepEqual(dragged.ops().slice(-2), ['サイドバーを固定表示（取っ手ドラッグ）', '下部帯を固定表示（取っ手ドラッグ）']);
  const clicked = panelPage({ stored: { sideOpen: false, filmCollapsed: true } });
  drag(clicked.el('sideHandle'), [995, 300], []);
  drag(clicked.el('filmHandle'), [500, 695], []);
  assert.deepEqual(clicked.ops().slice(-2), ['サイドバーを固定表示', '下部帯を固定表示']);
});

test('splitters: a release below the limit collapses and keeps the ratio; above it resizes and saves', () => {
  const side = panelPage({ width: 1000 });
  drag(side.el('vSplit'), [616, 300], [[500, 300]]);
  assert.deepEqual([side.setting('sideOpen'), side.setting('sideRatio'), side.saves()], [true, 0.5, 1]);
  assert.equal(side.layout.style.getPropertyValue('--sidew'), '500px');
  drag(side.el('vSplit'), [500, 300], [[950, 300]]);
  assert.deepEqual([side.setting('sideOpen'), side.setting('sideRatio'), side.saves()], [false, 0.5, 2]);
  assert.equal(side.layout.classList.contains('side-closed'), true);
  assert.equal(side.ops().at(-1), 'サイドバーを収納');
  drag(side.el('sideHandle'), [995, 300], []);
  assert.equal(side.layout.style.getPropertyValue('--sidew'), '500px', 'reopened at the earlier width');

  // back above 110 px before the release: open, at least 240 px
  const back = panelPage({ width: 1000 });
  drag(back.el('vSplit'), [616, 300], [[950, 300], [880, 300]], 'pointercancel');
  assert.deepEqual([back.setting('sideOpen'), back.layout.style.getPropertyValue('--sidew')], [true, '240px']);
  assert.equal(back.fakes.document.body.classList.contains('resizing-x'), false, 'a cancel ends the drag');

  const film = panelPage({ height: 700, underbar: 80 });
  drag(film.el('hSplit'), [500, 400], [[500, 420]]);
  assert.deepEqual([film.el('filmstrip').style.getPropertyValue('--filmh'), film.setting('filmCollapsed')], ['200px', false]);
  drag(film.el('hSplit'), [500, 420], [[500, 580]]);
  assert.equal(film.setting('filmCollapsed'), true, '40 px collapses');
  assert.equal(film.el('bottomDock').classList.contains('bottom-off'), true);
  assert.equal(film.setting('filmRatio'), 200 / 700);
});

test('peeks: kept while the pointer moves from handle to panel, closed 260 ms after it leaves', () => {
  const page = panelPage({ stored: { sideOpen: false, filmCollapsed: true, topOpen: false } });
  const fire = (el, type) => { for (const fn of el.listeners[type] || []) fn({}); };
  fire(page.el('sideHandle'), 'pointerenter');
  assert.equal(page.side.classList.contains('peek'), true);
  fire(page.el('sideHandle'), 'pointerleave');
  page.fakes.clock.advance(200);
  fire(page.side, 'pointerenter');
  page.fakes.clock.advance(400);
  assert.equal(page.side.classList.contains('peek'), true, 'the move onto the panel kept it');
  fire(page.side, 'pointerleave');
  page.fakes.clock.advance(259);
  assert.equal(page.side.classList.contains('peek'), true);
  page.fakes.clock.advance(1);
  assert.equal(page.side.classList.contains('peek'), false);

  // the dock and the side panel share the timer; the top bar has its own
  fire(page.el('filmHandle'), 'pointerenter');
  assert.equal(page.el('bottomDock').classList.contains('bottom-peek'), true);
  fire(page.el('topHandle'), 'pointerenter');
  assert.deepEqual([page.el('topbar').hidden, page.el('topbar').classList.contains('top-peek')], [false, true]);
  fire(page.el('topHandle'), 'pointerleave');
  page.fakes.clock.advance(260);
  assert.deepEqual([page.el('topbar').hidden, page.el('bottomDock').classList.contains('bottom-peek')], [true, true]);
  fire(page.el('bottomDock'), 'pointerleave');
  page.fakes.clock.advance(260);
  assert.deepEqual(['bottom-off', 'bottom-peek'].map((name) => page.el('bottomDock').classList.contains(name)), [true, false]);
  assert.equal(page.saves(), 0, 'peeks are never saved');
});

test('pins: pinned look, title and label per state', () => {
  const cases = [
    // stored, btnTopCollapse [pinned, title], btnBottomPin [pinned, title]
    [{}, [true, '上部バーを固定表示中（押すと自動で隠れるようになります）'],
      [true, '下部帯を固定表示中（押すと自動で隠れるようになります）']],
    [{ topOpen: false, filmCollapsed: true }, [false, '上部バーは自動で隠れます（押すと固定表示に戻ります）'],
      [false, '下部帯は自動で隠れます（押すと固定表示に戻ります）']],
  ];
  for (const [stored, top, bottom] of cases) {
    const page = panelPage({ stored });
    const look = (id) => [page.el(id).classList.contains('pinned'), page.el(id).title];
    assert.deepEqual([look('btnTopCollapse'), look('btnBottomPin')], [top, bottom], JSON.stringify(stored));
    assert.deepEqual([page.el('btnTopCollapse').getAttribute('aria-label'), page.el('btnBottomPin').getAttribute('aria-label')],
      ['上部バーの固定表示', '下部帯の固定表示']);
  }
  const page = panelPage();
  page.el('btnTopCollapse').listeners.click[0]();
  page.el('btnBottomPin').listeners.click[0]();
  assert.deepEqual([page.setting('topOpen'), page.setting('filmCollapsed'), page.saves()], [false, true, 2]);
  assert.equal(page.el('btnBottomPin').title, '下部帯は自動で隠れます（押すと固定表示に戻ります）');
});

test('toggleFilm with the dock collapsed switches the strip on and restores the dock', () => {
  const page = panelPage({ stored: { filmOn: false, filmCollapsed: true } });
  assert.equal(page.el('filmstrip').classList.contains('film-off'), true);
  page.el('btnFilm').listeners.click[0]();
  assert.deepEqual([page.setting('filmOn'), page.setting('filmCollapsed')], [true, false]);
  assert.deepEqual([page.el('filmstrip').classList.contains('film-off'), page.el('bottomDock').classList.contains('bottom-off'),
    page.el('btnFilm').classList.contains('active'), page.el('filmHandle').hidden], [false, false, true, true]);
  assert.deepEqual([page.saved().filmOn, page.saved().viewFilmOn, page.saved().filmCollapsed], [true, true, false]);
  assert.equal(page.el('toast').textContent, '🎞 フィルムストリップを表示します');
  page.panels.toggleFilm();
  assert.deepEqual([page.setting('filmOn'), page.ops().at(-1), page.el('toast').textContent],
    [false, 'フィルムストリップを非表示', '🎞 フィルムストリップを隠しました']);
});

test('saving: each state change saves once, a window resize and the peeks never', () => {
  const cases = [
    // action, what it does, saves
    ['setSideOpen(false)', ({ panels }) => panels.setSideOpen(false), 1],
    ['setFilmCollapsed(true)', ({ panels }) => panels.setFilmCollapsed(true), 1],
    ['setTopOpen(false)', ({ panels }) => panels.setTopOpen(false), 1],
    ['toggleFilm()', ({ panels }) => panels.toggleFilm(), 1],
    ["keepPeek('side'); releasePeek(); keepTopPeek(); releaseTopPeek()", ({ panels }) => {
      panels.keepPeek('side');
      panels.releasePeek();
      panels.keepTopPeek();
      panels.releaseTopPeek();
    }, 0],
    ['applySideW(500); applyFilmH(200)', ({ sizes }) => {
      sizes.applySideW(500);
      sizes.applyFilmH(200);
    }, 0],
    ["window.dispatch('resize')", ({ fakes }) => fakes.window.dispatch('resize'), 0],
  ];
  for (const [action, run, saves] of cases) {
    const page = panelPage({ stored: { sideRatio: 0.4, filmRatio: 0.2 } });
    run(page);
    page.fakes.clock.advance(1000);
    assert.equal(page.saves(), saves, action);
  }
});

test('a window resize turns the fractions into pixels, keeps the fractions and refits the photo', () => {
  const page = panelPage({ width: 1000, height: 700, stored: { sideRatio: 0.4, filmRatio: 0.2 } });
  page.layout.clientWidth = 1500;
  page.maincol.clientHeight = 1000;
  let refits = 0; // the loupe and what else follows the stage refit
  page.module('core/changes').follow('stage', () => { refits += 1; });
  page.fakes.window.dispatch('resize');
  assert.equal(page.layout.style.getPropertyValue('--sidew'), '600px');
  assert.equal(page.el('filmstrip').style.getPropertyValue('--filmh'), '200px');
  assert.deepEqual([page.setting('sideRatio'), page.setting('filmRatio'), refits], [0.4, 0.2, 1]);
  page.layout.clientWidth = 500;
  page.fakes.window.dispatch('resize');
  assert.equal(page.layout.style.getPropertyValue('--sidew'), '240px', 'within the bounds');
  assert.equal(page.setting('sideRatio'), 0.4);
});

test('a layout without size leaves the fractions as they were: no Infinity stored, no NaN px after', () => {
  const page = panelPage({ width: 0, height: 0, stored: { sideRatio: 0.3 } });
  page.sizes.applySideW(300);
  page.sizes.applyFilmH(200);
  assert.deepEqual([page.setting('sideRatio'), page.setting('filmRatio')], [0.3, null]);
  page.module('core/settings-store').saveKV();
  assert.deepEqual([page.saved().sideRatio, page.saved().filmRatio], [0.3, null]);
  page.layout.clientWidth = 1000;
  page.fakes.window.dispatch('resize');
  assert.equal(page.layout.style.getPropertyValue('--sidew'), '300px');
  assert.doesNotMatch(JSON.stringify(page.layout.style), /NaN|Infinity/);
});

test('view mode ignores the collapse states and hides the handles; select mode collapses again', () => {
  const host = {
    core: { invoke: async () => null },
    window: { getCurrentWindow: () => ({ setDecorations: async () => {} }) },
  };
  const page = panelPage({ host, stored: { filmCollapsed: true, topOpen: false } });
  const state = () => ({
    filmVisible: page.panels.filmVisible(),
    dockOff: page.el('bottomDock').classList.contains('bottom-off'),
    filmHandle: !page.el('filmHandle').hidden,
    topbar: !page.el('topbar').hidden,
    topHandle: !page.el('topHandle').hidden,
  });
  const collapsed = { filmVisible: false, dockOff: true, filmHandle: true, topbar: false, topHandle: true };
  assert.deepEqual(state(), collapsed);
  page.module('layout/modes').setAppMode('view');
  assert.deepEqual(state(), { filmVisible: true, dockOff: false, filmHandle: false, topbar: true, topHandle: false });
  page.panels.keepPeek('film');
  page.panels.keepTopPeek();
  assert.deepEqual([page.panels.filmPeek, page.panels.topPeek], [false, false], 'no peeks in view mode');
  page.module('layout/modes').setAppMode('select');
  assert.deepEqual(state(), collapsed);
  assert.equal(page.saves(), 0);
});

test('a grip drag ends once on a release, a cancel or a lost capture; other pointers are ignored', () => {
  const page = panelPage();
  for (const endType of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    const grip = new FakeElement('grip');
    const captured = [];
    grip.setPointerCapture = (id) => captured.push(id);
    const steps = [];
    page.module('layout/pointer-drag').wirePointerDrag(grip, (press) => {
      steps.push(`start ${press.clientY}`);
      return { move: (e) => steps.push(`move ${e.clientY}`), end: (e) => steps.push(`end ${e.clientY}`) };
    });
    const fire = (type, pointerId, clientY, button = 0) => {
      for (const fn of [...(grip.listeners[type] || [])]) fn({ type, pointerId, clientY, button, preventDefault() {} });
    };
    fire('pointerdown', 1, 10, 2);
    fire('pointerdown', 1, 10);
    fire('pointermove', 2, 99);
    fire('pointermove', 1, 20);
    fire(endType, 2, 99);
    fire(endType, 1, 30);
    fire('pointermove', 1, 40);
    fire('lostpointercapture', 1, 50);
    assert.deepEqual(steps, ['start 10', 'move 20', 'end 30'], endType);
    assert.deepEqual(captured, [1], endType);
  }
});
