'use strict';
// Burst groups, places, their sidebar lists and the jumps between groups.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage } = require('./viewer-page');

const T0 = Date.UTC(2024, 4, 1, 9, 0, 0);
const plain = (value) => JSON.parse(JSON.stringify(value));

/** A page with photos named by the keys of times (their capture times, ms after T0; null: none). */
function pageWithTimes(times, { sortDir = 'asc' } = {}) {
  const page = openViewerPage({ autoDecode: false });
  page.context.__entries = Object.keys(times).map((name) => ({ file: { name: `${name}.jpg`, size: 1, lastModified: 0 } }));
  page.context.__times = times;
  page.run(`setSortOrder('name', '${sortDir}'); setItems(buildItems(__entries));
    for (const it of items) { const t = __times[it.key]; if (t !== null) it.ts = t === 0 ? 0 : ${T0} + t; }
    setCurIdx(0); applyFilter(); computeBursts(); renderBursts();`);
  return page;
}

const groupsOf = (page) => plain(page.module('library/bursts').burstGroups).map((g) => ({ ...g, start: g.start - T0, end: g.end - T0 }));
const textOf = (el) => el.textContent + el.children.map(textOf).join('');

test('bursts: runs of shots at most 2 s apart, in capture-time order, numbered from 0', () => {
  const cases = [
    ['0, 1.5, 3.5 and 6 s', { a: 0.001, b: 1500, c: 3500, d: 6000 }, [['a', 'b', 'c']]],
    ['equal times', { a: 100, b: 100 }, [['a', 'b']]],
    ['a gap of 2000 ms joins, 2001 ms does not', { a: 1, b: 2001, c: 4002 }, [['a', 'b']]],
    ['times out of order', { a: 9000, b: 1, c: 8000, d: 1000 }, [['b', 'd'], ['c', 'a']]],
    ['no time joins no group', { a: null, b: null, c: 5 }, []],
    ['a time of 0 is no time', { a: 0, b: 0, c: 1, d: 500 }, [['c', 'd']]],
    ['a single shot', { a: 1 }, []],
  ];
  for (const [name, times, expected] of cases) {
    const groups = groupsOf(pageWithTimes(times));
    assert.deepEqual(groups.map((g) => g.keys), expected, name);
    assert.deepEqual(groups.map((g) => g.id), expected.map((_, i) => i), name);
  }
  const [group] = groupsOf(pageWithTimes({ a: 10, b: 1510, c: 3510 }));
  assert.deepEqual([group.start, group.end], [10, 3510]);
});

test('a group filter follows its group when a rebuild renumbers it, and is cleared when the group is gone', () => {
  const page = pageWithTimes({ m1: 50000, m2: 51000, x: 90000, z1: 1, z2: 2 });
  page.run(`for (const it of items) if (it.key.startsWith('z')) delete it.ts; computeBursts();`);
  page.module('library/bursts').toggleGroupFilter(0);
  assert.deepEqual(plain(page.module('library/view-list').viewList.map((it) => it.key)), ['m1', 'm2']);
  page.module('library/view-list').setCurIdx(1);

  // the scan reads two earlier shots: the group of m1, m2 is now the second one
  page.run(`for (const it of items) if (it.key.startsWith('z')) it.ts = ${T0} + Number(it.key[1]); computeBursts();`);
  assert.equal(page.module('library/bursts').groupFilter, 1);
  assert.deepEqual(plain(page.module('library/bursts').burstGroups[1].keys), ['m1', 'm2']);

  page.run(`delete itemByKey('m1').ts; computeBursts();`);
  assert.equal(page.module('library/bursts').groupFilter, null);
  assert.deepEqual(plain(page.module('library/view-list').viewList.map((it) => it.key)), ['m1', 'm2', 'x', 'z1', 'z2']);
  assert.equal(page.module('library/view-list').current().key, 'm2', 'the current photo stays');
});

test('places: the first place nearer than 500 m takes a photo and its centre moves to the mean', () => {
  const page = pageWithTimes({});
  const degEast = (m) => (m / (2 * Math.PI * 6371000)) * 360; // along the equator
  const addAll = (list) => {
    page.context.__list = list;
    page.run('resetPlaces(); for (const [key, lon] of __list) addToCluster({ key, gps: { lat: 0, lon } });');
    return plain(page.module('library/places').clusters);
  };
  const line = addAll([['a', 0], ['b', degEast(400)], ['c', degEast(800)]]);
  assert.deepEqual(line.map((c) => c.keys), [['a', 'b'], ['c']]);
  assert.ok(Math.abs(line[0].lon - degEast(200)) < 1e-12);
  assert.deepEqual(line.map((c) => c.id), [0, 1]);

  const first = addAll([['a', 0], ['b', degEast(600)], ['c', degEast(450)]]);
  assert.deepEqual(first.map((c) => c.keys), [['a', 'c'], ['b']], 'the first near place, not the nearest');
});

test('haversine against known distances', () => {
  const haversine = pageWithTimes({}).get('haversine');
  const cases = [
    [[0, 0, 0, 0], 0],
    [[0, 0, 0, 1], 111194.9],
    [[0, 0, 1, 0], 111194.9],
    [[90, 0, -90, 0], 20015086.8],
    [[0, 0, 0, 180], 20015086.8],
    [[0, 0, 0, 90], 10007543.4],
    [[60, 0, 60, 1], 55596.9],
  ];
  for (const [args, metres] of cases) assert.ok(Math.abs(haversine(...args) - metres) < 0.1, `${args}: ${haversine(...args)}`);
});

test('the burst list: counts, clock spans, the active group, reversed under a descending order', () => {
  for (const sortDir of ['asc', 'desc']) {
    const page = pageWithTimes({ a: 0.001, b: 1000, c: 60000, d: 61000, e: 62000 }, { sortDir });
    page.module('library/bursts').toggleGroupFilter(1);
    const [summary, list] = page.el('burstBox').children;
    assert.equal(summary.textContent,
      '2グループ・合計5枚。写真は1枚ずつ表示されます。グループのボタンを押すとそのグループの写真だけを表示し、もう一度押すとすべての写真に戻ります。');
    assert.equal(list.className, 'burst-list');
    const rows = list.children.map((b) => [b.className, b.title, ...b.children.map((s) => `${s.className}:${s.textContent}`)]);
    const expected = [
      ['burst-item', 'このグループの写真だけを表示します', 'bn:連写 1', 'bc:2枚', 'bt:09:00:00〜09:00:01'],
      ['burst-item active', 'もう一度押すとすべての写真に戻ります', 'bn:連写 2', 'bc:3枚', 'bt:09:01:00〜09:01:02'],
    ];
    assert.deepEqual(rows, sortDir === 'desc' ? expected.reverse() : expected, sortDir);
    // under the descending order the group's first photo in the view is its last shot
    assert.equal(page.module('library/view-list').current().key, sortDir === 'desc' ? 'e' : 'c', sortDir);
    list.children.find((b) => b.className.includes('active')).listeners.click[0]();
    assert.equal(page.module('library/bursts').groupFilter, null, 'a second click returns to all photos');
    assert.equal(page.module('library/view-list').viewList.length, 5);
  }
});

test('the burst list while scanning and without groups', () => {
  const page = pageWithTimes({ a: 1, b: 9000 });
  const texts = () => page.el('burstBox').children.map(textOf);
  assert.deepEqual(texts(), ['連写グループは見つかりませんでした。']);
  page.run('burstScanning = true; scanProgress = { done: 1, total: 2, active: true }; renderBursts()');
  assert.deepEqual(texts(), ['残りの写真を裏で読み込み中… 1/2枚']);
  page.run('setItems([]); renderBursts()');
  assert.deepEqual(texts(), ['撮影間隔2秒以内の写真を自動でグループ化します。写真はまとめず1枚ずつ表示し、グループは目印として使います。']);
});

test('the place list: summary, buttons by count with four decimals, filters, and the texts without places', () => {
  const names = Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`p${String(i).padStart(3, '0')}`, null]));
  const page = pageWithTimes(names);
  const texts = () => page.el('placeBox').children.map(textOf);
  page.run('scanProgress = { done: 120, total: 120, active: false }; renderPlaces()');
  assert.deepEqual(texts(), ['GPS付きの写真は見つかりませんでした（全120枚）。']);
  page.run('scanProgress = { done: 7, total: 120, active: true }; renderPlaces()');
  assert.deepEqual(texts(), ['GPSを読み込み中… 7/120枚']);

  page.run(`addToCluster({ key: 'p000', gps: { lat: 10, lon: 20 } });
    for (const [key, lat, lon] of [['p001', 35.68121, 139.76709], ['p002', 35.68119, 139.76711], ['p003', 35.6812, 139.7671]])
      addToCluster({ key, gps: { lat, lon } });
    renderPlaces();`);
  assert.deepEqual(texts(), ['GPS付き 4枚を 2か所にまとめました。（残りを裏で読み込み中 7/120枚）',
    'すべての場所', '35.6812, 139.7671（3枚）', '10.0000, 20.0000（1枚）']);
  const buttons = () => page.el('placeBox').children.slice(1);
  assert.equal(buttons()[0].className, 'active');
  page.module('library/bursts').setGroupFilter(0);
  page.module('library/view-list').setCurIdx(3);
  buttons()[1].listeners.click[0]();
  assert.equal(page.module('library/places').placeFilter, 1);
  assert.equal(page.module('library/bursts').groupFilter, null);
  assert.deepEqual(plain(page.module('library/view-list').viewList.map((it) => it.key)), ['p001', 'p002', 'p003']);
  assert.equal(page.module('library/view-list').curIdx, 0);
  assert.deepEqual(buttons().map((b) => b.className), ['', 'active', '']);
  buttons()[1].listeners.click[0]();
  assert.equal(page.module('library/places').placeFilter, null, 'a second click returns to all places');
  assert.equal(page.module('library/view-list').viewList.length, 120);
});

test('goGroup: from inside a group, from its start and from before the first group, with each toast', () => {
  // view order by name: a, b (group 1), c, d (alone), e, f, g (group 2)
  const page = pageWithTimes({ a: 0.001, b: 1000, c: 30000, d: 31000, e: 90000, f: 200000, g: 200500 });
  const jump = (from, dir) => {
    page.module('library/view-list').setCurIdx(from);
    page.module('library/bursts').goGroup(dir);
    return [page.module('library/view-list').curIdx, page.el('toast').textContent];
  };
  assert.deepEqual(plain(page.module('library/bursts').groupStartIndices()), [0, 2, 5]);
  const cases = [
    [3, -1, [2, '📸 連写グループ 2（2枚）の先頭へ移動しました'], 'from inside a group: its own start'],
    [2, -1, [0, '📸 連写グループ 1（2枚）の先頭へ移動しました'], "from a group's start: the previous group"],
    [0, -1, [0, '前の連写グループはありません'], 'before the first group'],
    [2, 1, [5, '📸 連写グループ 3（2枚）の先頭へ移動しました'], 'the next group'],
    [6, 1, [6, '次の連写グループはありません'], 'after the last group'],
  ];
  for (const [from, dir, expected, name] of cases) assert.deepEqual(jump(from, dir), expected, name);

  const none = pageWithTimes({ a: 1, b: 9000 });
  none.module('library/bursts').goGroup(1);
  assert.equal(none.el('toast').textContent, '連写グループがありません');
  none.el('btnNextGroup').listeners.click[0]();
  assert.equal(none.el('toast').textContent, '連写グループがありません', 'the bar button jumps');
});
