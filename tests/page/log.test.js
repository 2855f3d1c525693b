'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE } = require('./harness');
const { makeClock, makeStorage } = require('./fakes');

const START = '[2026-03-02 09:05:03] アプリ起動（version 1.19）';

function startedPage(parts = {}) {
  const page = createPage(WHOLE_PAGE, parts);
  page.module('start').startPage();
  return page;
}
const stored = (page) => JSON.parse(page.fakes.localStorage.getItem('kv_oplog_v1'));

test('time stamps are local, zero-padded except the year', () => {
  const cases = [
    [Date.UTC(2026, 2, 2, 9, 5, 3), '2026-03-02 09:05:03'],
    [Date.UTC(2026, 11, 31, 23, 59, 58), '2026-12-31 23:59:58'],
    [Date.UTC(2027, 0, 1, 0, 0, 0), '2027-01-01 00:00:00'],
  ];
  for (const [ms, text] of cases) {
    const page = createPage(['core/log'], { clock: makeClock(ms) });
    assert.equal(page.module('core/log').logStamp(), text);
  }
});

test('the first start has no previous logs; the second reads the first one\'s', () => {
  const storage = makeStorage();
  const first = startedPage({ storage });
  assert.deepEqual([...first.module('core/log').prevOpLog], []);
  assert.deepEqual([...first.module('core/log').prevErrLog], []);
  assert.deepEqual([...first.module('core/log').opLog], [START]);
  first.get('logErr')('window.onerror', 'boom');
  assert.deepEqual(stored(first), { entries: [START], errors: ['[2026-03-02 09:05:03] window.onerror: boom'] });

  const second = startedPage({ storage, clock: makeClock(Date.UTC(2026, 2, 3, 10, 0, 0)) });
  assert.deepEqual([...second.module('core/log').prevOpLog], [START]);
  assert.deepEqual([...second.module('core/log').prevErrLog], ['[2026-03-02 09:05:03] window.onerror: boom']);
  assert.deepEqual(stored(second), { entries: ['[2026-03-03 10:00:00] アプリ起動（version 1.19）'], errors: [] });
});

test('stored logs that are not usable give no previous logs', () => {
  const cases = ['not json', 'null', '42', '"text"', '{"entries":"a","errors":{}}'];
  for (const text of cases) {
    const page = startedPage({ storage: makeStorage({ kv_oplog_v1: text }) });
    assert.deepEqual([...page.module('core/log').prevOpLog], [], text);
    assert.deepEqual([...page.module('core/log').prevErrLog], [], text);
  }
});

test('previous logs keep only the newest 150 entries and 50 errors', () => {
  const entries = Array.from({ length: 200 }, (_, i) => `op ${i}`);
  const errors = Array.from({ length: 70 }, (_, i) => `err ${i}`);
  const page = startedPage({ storage: makeStorage({ kv_oplog_v1: JSON.stringify({ entries, errors }) }) });
  assert.deepEqual([...page.module('core/log').prevOpLog], entries.slice(50));
  assert.deepEqual([...page.module('core/log').prevErrLog], errors.slice(20));
});

test('operation log holds 150 entries, error log 50, oldest dropped first', () => {
  const page = startedPage();
  const { logOp } = page.module('core/log');
  const logErr = page.get('logErr');
  for (let i = 2; i <= 151; i++) logOp(`entry ${i}`);
  const ops = stored(page).entries;
  assert.equal(ops.length, 150);
  assert.equal(ops[0], '[2026-03-02 09:05:03] entry 2');
  assert.equal(ops[149], '[2026-03-02 09:05:03] entry 151');
  for (let i = 1; i <= 51; i++) logErr('window.onerror', `e${i}`);
  const errs = stored(page).errors;
  assert.equal(errs.length, 50);
  assert.match(errs[0], /: e2$/);
  assert.match(errs[49], /: e51$/);
});

test('a message that is not text is stored as its text form', () => {
  const page = startedPage();
  page.module('core/log').logOp(42);
  page.get('logErr')('window.onerror', 7, undefined);
  assert.equal(stored(page).entries[1], '[2026-03-02 09:05:03] 42');
  assert.equal(stored(page).errors[0], '[2026-03-02 09:05:03] window.onerror: 7');
});

test('error entries cut the message to 500 and the stack to 8 lines, 1,200 characters', () => {
  const page = startedPage();
  const logErr = page.get('logErr');
  const stackLines = Array.from({ length: 20 }, (_, i) => `    at f${i} (app.js:${i}:1)`);
  logErr('window.onerror', 'm'.repeat(600), stackLines.join('\n'));
  const [head, ...rest] = stored(page).errors[0].split('\n');
  assert.equal(head, `[2026-03-02 09:05:03] window.onerror: ${'m'.repeat(500)}`);
  assert.deepEqual(rest, stackLines.slice(0, 8));

  const longLines = Array.from({ length: 20 }, (_, i) => `${i}`.padEnd(300, 'x'));
  logErr('window.onerror', 'long', longLines.join('\n'));
  const stack = stored(page).errors[1].split('\n').slice(1).join('\n');
  assert.equal(stack, longLines.slice(0, 8).join('\n').slice(0, 1200));
  assert.equal(stack.length, 1200);
});

test('error sources and stack lines keep only file names', () => {
  const page = startedPage();
  const cases = [
    // stack text as the runtime gives it, and as the log keeps it
    ['    at load (file:///home/ann/photos/index.html:12:5)', '    at load (index.html:12:5)'],
    ['load@file:///home/ann/x/index.html:12:5', 'load@index.html:12:5'],
    ['    at http://127.0.0.1:8080/app/index.html:3:9', '    at index.html:3:9'],
    ['    at f (file:///C:/Users/ann/Desktop/kivrana/index.html:1:2)', '    at f (index.html:1:2)'],
    ['    at g (C:\\Users\\ann\\index.html:4:2)', '    at g (index.html:4:2)'],
    ['    at h (/home/ann/page.js:9:9)', '    at h (page.js:9:9)'],
    ['    at new Promise (<anonymous>)', '    at new Promise (<anonymous>)'],
    ["Error: ENOENT: open '/home/ann/list.txt'", "Error: ENOENT: open 'list.txt'"],
    ['    at f (index.html:1:2)', '    at f (index.html:1:2)'],
  ];
  for (const [raw, kept] of cases) {
    page.get('logErr')('window.onerror', 'x', `Error: x\n${raw}`);
    assert.equal(stored(page).errors.at(-1).split('\n')[2], kept, raw);
  }
});

test('a stack line of 200,000 characters without a slash is logged, cut, without a hang', { timeout: 20_000 }, () => {
  const page = startedPage();
  page.get('logErr')('window.onerror', 'big', `Error: ${'a'.repeat(200_000)}`);
  assert.equal(stored(page).errors[0].split('\n')[1], `Error: ${'a'.repeat(1193)}`);
});

test('window errors and unhandled rejections log their message, source, position and stack', () => {
  const stack = 'TypeError: bad\n    at run (file:///srv/u/index.html:2:3)';
  const cases = [
    // [case, raise on the window, logged entry]; onerror answers false so the browser reports too
    ['error without error object', (w) => w.onerror('Script error', 'file:///home/ann/x/index.html', 12, 5, null),
      'window.onerror: Script error\nindex.html:12:5'],
    ['error without position', (w) => w.onerror('no position', 'https://example.test/a/b.js', undefined, undefined),
      'window.onerror: no position\nb.js:?:?'],
    ['error without source', (w) => w.onerror('no source'), 'window.onerror: no source'],
    ['error with its error object', (w) => w.onerror('Uncaught TypeError: bad', 'file:///srv/u/index.html', 2, 3, { message: 'bad', stack }),
      'window.onerror: Uncaught TypeError: bad\nTypeError: bad\n    at run (index.html:2:3)'],
    ['rejection with a text', (w) => w.dispatch('unhandledrejection', { reason: 'x' }), 'unhandledrejection: x'],
    ['rejection with an error', (w) => w.dispatch('unhandledrejection', { reason: { message: 'failed', stack: 'Error: failed\n    at a (b.js:1:1)' } }),
      'unhandledrejection: failed\nError: failed\n    at a (b.js:1:1)'],
    ['rejection without a reason', (w) => w.dispatch('unhandledrejection', { reason: undefined }), 'unhandledrejection: undefined'],
  ];
  for (const [name, raise, entry] of cases) {
    const page = startedPage();
    const answer = raise(page.fakes.window);
    if (name.startsWith('error')) assert.equal(answer, false, name);
    assert.deepEqual(stored(page).errors, [`[2026-03-02 09:05:03] ${entry}`], name);
  }
});

test('storage that throws never breaks logging; entries stay in memory', () => {
  const storage = makeStorage();
  storage.failing = true;
  const page = createPage(WHOLE_PAGE, { storage });
  assert.doesNotThrow(() => page.module('start').startPage());
  assert.doesNotThrow(() => page.module('core/log').logOp('after'));
  assert.doesNotThrow(() => page.fakes.window.onerror('boom', 'a.js', 1, 1));
  assert.deepEqual([...page.module('core/log').opLog], [START, '[2026-03-02 09:05:03] after']);
  assert.equal(page.module('core/log').errLog.length, 1);
  assert.equal(storage.data.size, 0);
});
