'use strict';
// The desktop start-up continuation, the host dialogs, the close guard and
// external addresses, over a recording fake host.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { openViewerPage, drain } = require('./viewer-page');
const { documentFromHtml } = require('./fakes');

const MARKUP = pageMarkup();
const plain = (value) => JSON.parse(JSON.stringify(value));

/** A page over a host whose commands answer from answers (a function rejects when it throws). */
function desktopPage(answers = {}, members = {}) {
  const invoke = async (cmd) => {
    const answer = answers[cmd];
    return typeof answer === 'function' ? answer() : answer;
  };
  const host = { core: { invoke }, ...members };
  return openViewerPage({ navigator: { deviceMemory: 2, hardwareConcurrency: 8 } }, { __HOST__: host });
}

test('the host memory sets the automatic tier; anything but a positive number leaves the estimate', async () => {
  const cases = [
    // answer, autoTier, memGB, realMemGB
    [16384, 'max', 16, 16],
    [8000, 'std', 7.8125, 7.8],
    [0, 'mid', 2, null],
    ['x', 'mid', 2, null],
    [() => { throw new Error('no command'); }, 'mid', 2, null],
  ];
  for (const [answer, tier, memGB, realMemGB] of cases) {
    const page = desktopPage({ total_memory_mb: answer });
    await drain(page);
    assert.deepEqual([page.get('autoTier'), page.get('memGB'), page.get('realMemGB')], [tier, memGB, realMemGB], String(answer));
  }
});

test('the launch path chooses the mode and opens its folder; null or a failure do not', async () => {
  const cases = [
    // answer, mode, opened
    ['/shots/a.jpg', 'view', ['/shots/a.jpg']],
    [null, 'select', []],
    [() => { throw new Error('no command'); }, 'select', []],
  ];
  for (const [answer, mode, opened] of cases) {
    const page = createPage(WHOLE_PAGE, { document: documentFromHtml(MARKUP) }, {
      __HOST__: { core: { invoke: async (cmd) => (cmd === 'get_launch_file' && typeof answer === 'function' ? answer() : answer) } },
    });
    page.run(`globalThis.spy = { order: [] };
      loadKV = ((load) => () => { spy.order.push('restore'); return load(); })(loadKV);
      setAppMode = ((set) => (m) => { spy.order.push('mode ' + m); set(m); })(setAppMode);
      openDesktopFile = (p) => { spy.order.push('open ' + p); };`);
    page.module('start').startPage();
    await drain(page);
    const order = plain(page.context.spy.order);
    assert.equal(page.module('layout/app-mode').appMode, mode, String(answer));
    assert.deepEqual(order.filter((o) => o.startsWith('open ')).map((o) => o.slice(5)), opened);
    const launchMode = order.lastIndexOf(`mode ${mode}`);
    if (typeof answer !== 'function') {
      assert.ok(launchMode > order.lastIndexOf('restore'), `the mode comes after the settings restore: ${order}`);
    } else {
      assert.deepEqual(order.filter((o) => o.startsWith('mode ')), ['mode select'], 'only the start in select mode');
    }
  }
});

/** A host window whose close path records every step; the dialog's ask answers as given. */
function guardPage({ ask, destroy = async () => {}, close = async () => {}, register } = {}) {
  const calls = [];
  const handlers = [];
  const win = {
    setDecorations: async () => {},
    destroy: (...a) => { calls.push('destroy'); return destroy(...a); },
    close: (...a) => { calls.push('close'); return close(...a); },
    onCloseRequested: register || (async (handler) => { handlers.push(handler); return () => {}; }),
  };
  const members = { window: { getCurrentWindow: () => win } };
  if (ask) members.dialog = { ask: (text, options) => { calls.push(['ask', text, plain(options)]); return ask(); } };
  const page = desktopPage({ get_launch_file: null }, members);
  return { page, calls, handlers };
}

const candidates = (page, keys) => page.run(`${JSON.stringify(keys)}.forEach((k) => delCand.set(k, true))`);
const QUESTION = ['ask', '削除候補が 3 件残っています（まだ削除は実行されていません）。このまま閉じますか？',
  { title: '削除候補が残っています', kind: 'warning' }];

/** Runs the registered close handler as the host's bridge does; true when it prevented the default. */
async function closeRequest(guard) {
  let prevented = false;
  const done = guard.handlers[0]({ preventDefault() { prevented = true; } });
  await drain(guard.page);
  await done;
  return prevented;
}

test('without candidates the close request is not prevented, after the pending list save', async () => {
  const guard = guardPage({ ask: async () => true });
  await drain(guard.page);
  assert.equal(guard.handlers.length, 1, 'the guard is registered once');
  guard.page.run('globalThis.flush = { calls: 0 }; flushFavListSave = () => { flush.calls += 1; return new Promise((r) => { flush.end = r; }); }');
  let prevented = false;
  let finished = false;
  guard.handlers[0]({ preventDefault() { prevented = true; } }).then(() => { finished = true; });
  await drain(guard.page);
  assert.deepEqual([guard.page.context.flush.calls, finished], [1, false], 'the close waits for the write');
  guard.page.context.flush.end();
  await drain(guard.page);
  assert.deepEqual([finished, prevented, guard.calls], [true, false, []]);

  // a write that never ends holds the close for 5 s at most
  finished = false;
  guard.handlers[0]({ preventDefault() {} }).then(() => { finished = true; });
  await drain(guard.page, 4990);
  assert.equal(finished, false);
  await drain(guard.page, 20);
  assert.equal(finished, true);
});

test('with candidates one question names their number; Yes destroys, No keeps the window and the flag clears', async () => {
  const cases = [
    // answer of the question, window calls after it
    [async () => true, ['destroy']],
    [async () => false, []],
    [async () => { throw new Error('no dialog'); }, ['destroy']],
  ];
  for (const [ask, after] of cases) {
    const guard = guardPage({ ask });
    await drain(guard.page);
    candidates(guard.page, ['a', 'b', 'c']);
    assert.equal(await closeRequest(guard), true);
    assert.deepEqual(guard.calls, [QUESTION, ...after], String(ask));
    assert.equal(guard.page.module('services/close-guard').closeInProgress, false);
    assert.equal(guard.page.module('marks/sets').delCand.size, 3, 'closing never deletes a candidate');
  }
});

test('two close requests while the question is open ask once; a failing destroy falls back to close', async () => {
  let answer;
  const guard = guardPage({ ask: () => new Promise((resolve) => { answer = resolve; }), destroy: async () => { throw new Error('no'); } });
  await drain(guard.page);
  candidates(guard.page, ['a', 'b', 'c']);
  guard.page.module('services/close-guard').requestAppClose();
  await drain(guard.page);
  guard.page.module('services/close-guard').requestAppClose();
  guard.page.el('btnWinClose').listeners.click[0]();
  await drain(guard.page);
  assert.deepEqual(guard.calls, [QUESTION]);
  answer(true);
  await drain(guard.page);
  assert.deepEqual(guard.calls, [QUESTION, 'destroy', 'close']);
  assert.equal(guard.page.module('services/close-guard').closeInProgress, false);
});

test('the close question is translated piece by piece', async () => {
  const guard = guardPage({ ask: async () => false });
  await drain(guard.page);
  guard.page.run('tr = (text) => `<${text}>`');
  candidates(guard.page, ['a', 'b', 'c']);
  await closeRequest(guard);
  assert.deepEqual(guard.calls[0], ['ask', '<削除候補が >3 <件残っています（まだ削除は実行されていません）。このまま閉じますか？>',
    { title: '<削除候補が残っています>', kind: 'warning' }]);
});

test('a failed registration leaves the default close; no window service, no guard', async () => {
  const guard = guardPage({ register: async () => { throw new Error('refused'); } });
  await drain(guard.page);
  assert.equal(guard.handlers.length, 0);
  const bare = desktopPage({ get_launch_file: null });
  await drain(bare);
  bare.module('services/close-guard').requestAppClose();
  await drain(bare);
  assert.equal(bare.module('services/close-guard').closeInProgress, false);
});

test('dialogs: translated texts and default titles, the fallback where no dialog can be shown', async () => {
  const shown = [];
  const dialog = {
    ask: async (text, options) => { shown.push(['ask', text, plain(options)]); return true; },
    message: async (text, options) => { shown.push(['message', text, plain(options)]); },
  };
  const page = desktopPage({ get_launch_file: null }, { dialog });
  page.run('tr = (text) => `<${text}>`');
  assert.equal(await page.module('services/dialogs').dlgConfirm('続けますか？', '', false), true);
  await page.module('services/dialogs').dlgConfirm('続けますか？', 'アップデート', false);
  await page.module('services/dialogs').dlgMessage('完了しました');
  assert.deepEqual(shown, [
    ['ask', '<続けますか？>', { title: '<確認>', kind: 'info' }],
    ['ask', '<続けますか？>', { title: '<アップデート>', kind: 'info' }],
    ['message', '<完了しました>', { title: '<お知らせ>', kind: 'info' }],
  ]);

  const failing = { ask: async () => { throw new Error('no'); }, message: async () => { throw new Error('no'); } };
  for (const members of [{}, { dialog: failing }]) {
    const bare = desktopPage({ get_launch_file: null }, members);
    assert.deepEqual([await bare.module('services/dialogs').dlgConfirm('続けますか？', '', true), await bare.module('services/dialogs').dlgConfirm('続けますか？', '', false)], [true, false]);
    await bare.module('services/dialogs').dlgMessage('完了しました');
    assert.equal(bare.el('toast').textContent, '完了しました');
  }
});

test('an external address: the opener, its other call, the shell, else a browser window', async () => {
  const cases = [
    // host members, opened by, result
    [(log) => ({ opener: { openUrl: async (u) => log.push(['openUrl', u]) } }), 'openUrl', true],
    [(log) => ({ opener: { open: async (u) => log.push(['open', u]) } }), 'open', true],
    [(log) => ({ shell: { open: async (u) => log.push(['shell', u]) } }), 'shell', true],
    [() => ({ opener: { openUrl: async () => { throw new Error('not http'); } } }), 'window', true],
    [() => ({}), 'window', true],
  ];
  for (const [members, by, result] of cases) {
    const log = [];
    const page = desktopPage({ get_launch_file: null }, members(log));
    page.fakes.window.open = (u, target) => { log.push(['window', u, target]); return {}; };
    assert.equal(await page.module('services/dialogs').openExternalUrl('https://example.com/'), result);
    assert.equal(log.length, 1, by);
    assert.equal(log[0][0], by);
    if (by === 'window') assert.equal(log[0][2], '_blank');
  }
  const blocked = desktopPage({ get_launch_file: null });
  blocked.fakes.window.open = () => { throw new Error('blocked'); };
  assert.equal(await blocked.module('services/dialogs').openExternalUrl('https://example.com/'), false);
});
