'use strict';
// The change channel: followers at once, subscribers once per pass in the order they subscribed,
// the details of a pass, a subscriber that throws, and waiting on the pass.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');

const plain = (value) => JSON.parse(JSON.stringify(value));

function channel() {
  const page = createPage(['core/changes']);
  page.run('globalThis.log = []');
  return { ...page, log: () => plain(page.context.log) };
}

test('followers run inside announce; subscribers wait for the pass and run once however often announced', () => {
  const page = channel();
  page.run(`follow('removed', (keys) => log.push(['follow', [...keys]]));
    on(['viewList', 'current'], (a) => log.push(['list', [...a.keys()]]));
    on('marks', () => log.push(['marks']));
    announce('removed', new Set(['a']));`);
  assert.deepEqual(page.log(), [['follow', ['a']]], 'a follower runs before announce returns');
  page.run("announce('viewList'); announce('current'); announce('viewList')");
  assert.deepEqual(page.log(), [['follow', ['a']]], 'nothing redraws before the pass');
  page.settle();
  assert.deepEqual(page.log(), [['follow', ['a']], ['list', ['viewList', 'current']]], 'one run for both topics');
  page.settle();
  assert.equal(page.log().length, 2, 'a pass runs once');
});

test('a pass hands each topic its details, in the order announced; a topic without subscribers schedules nothing', () => {
  const page = channel();
  page.run(`on('settings', (a) => log.push(a.get('settings')));
    announce('panels'); announce('settings', 'afOn'); announce('settings', 'sideRatio');`);
  assert.equal(page.fakes.clock.pending(), 1, 'one pass for both announcements');
  page.settle();
  assert.deepEqual(page.log(), [['afOn', 'sideRatio']]);
  page.module('core/changes').announce('panels');
  assert.equal(page.fakes.clock.pending(), 0);
  assert.throws(() => page.module('core/changes').announce('zoom'), /unknown change topic/);
});

test('a subscriber that throws leaves the others to run and its error to the page', () => {
  const page = channel();
  page.run(`on('marks', () => log.push(1));
    on('marks', () => { throw new Error('broken view'); });
    on('marks', () => log.push(3));
    announce('marks');`);
  assert.throws(() => page.settle(), /broken view/);
  assert.deepEqual(page.log(), [1, 3]);
});

test('settled resolves after the pass, and after a pass that a subscriber announced in', async () => {
  const page = channel();
  page.run(`globalThis.seen = null;
    on('viewList', () => { log.push('list'); announce('current'); });
    on('current', () => log.push('current'));
    announce('viewList');
    settled().then(() => { seen = [...log]; });`);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(page.context.seen, null, 'before the pass');
  page.settle();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(plain(page.context.seen), ['list', 'current'], 'the pass the first one announced ran too');
  assert.equal(await page.run('settled().then(() => 1)'), 1, 'nothing pending: at once');
});

test('passNow runs the announced pass at once; the frame it was due at runs it no second time', () => {
  const page = channel();
  page.run(`on('viewList', () => log.push('list'));
    announce('viewList');
    passNow();`);
  assert.deepEqual(page.log(), ['list'], 'the pass before passNow returns');
  page.settle();
  page.run('passNow()');
  assert.deepEqual(page.log(), ['list'], 'nothing pending: nothing runs again');
  page.run("announce('viewList')");
  page.settle();
  assert.deepEqual(page.log(), ['list', 'list'], 'a later announcement has its own pass');
});
