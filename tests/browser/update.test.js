'use strict';
// The update button over a fake update service: the silent check at start,
// the check by hand, the install of a found version with its restart, the
// dialogs' fallbacks, and the failure message, one flow at a time.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = 60_000;
const FAILED = 'アップデートの確認に失敗しました。ネットワーク接続を確認して、もう一度お試しください。';
const CHECK_QUESTION = ['アップデートを確認しますか？', { title: 'アップデート確認', kind: 'info' }];
const installQuestion = (versions) => [`新しいバージョンがあります（${versions}）。アップデートを実行しますか？` +
  '（ダウンロードしてインストールし、再起動します）', { title: 'アップデート', kind: 'info' }];
const PHOTO = fs.readFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'));
const FOUND_TITLE = 'アップデートがあります（現在 1.19.0 → 新しい 1.20.0）。押すと実行を確認します';

/**
 * A desktop host whose update service answers `checks` in turn (the last one
 * repeats): null, a version, or 'fail'. `version` and `invokeVersion` answer the
 * version query and its second way (null fails). Every call lands in
 * window.__calls and is answered at once, except that a question waits until
 * the test answers it (window.__answer), a list write until the test lets it
 * end (window.__endWrites), and with `install` 'held' the install too
 * (window.__endInstall); without `ask` the dialog service has no question.
 * The folder dialog hands out /shots with three photos.
 */
function fakeHost({ checks, version = '1.19.0', invokeVersion = version, ask = true, install = 'ok' }) {
  return `(() => {
    const checks = ${JSON.stringify(checks)};
    const photo = Uint8Array.from(atob(${JSON.stringify(PHOTO.toString('base64'))}), (c) => c.charCodeAt(0));
    const calls = window.__calls = [];
    const questions = [];
    const writes = [];
    window.__answer = (yes) => questions.shift()(yes);
    window.__endWrites = () => writes.splice(0).forEach((end) => end());
    let endInstall = () => {};
    window.__endInstall = () => endInstall();
    const rec = (name, fn) => async (...args) => { calls.push([name, ...args]); return fn(...args); };
    const answer = (text) => { if (text === null) throw new Error('no version'); return text; };
    const update = (v) => ({ version: v, downloadAndInstall: rec('install', async () => {
      if (${JSON.stringify(install)} === 'fail') throw new Error('the signature does not match');
      if (${JSON.stringify(install)} === 'held') await new Promise((resolve) => { endInstall = resolve; });
    }) });
    const dialog = { message: rec('message', async () => {}), open: async () => '/shots' };
    if (${ask}) dialog.ask = rec('ask', () => new Promise((resolve) => questions.push(resolve)));
    window.__HOST__ = {
      core: { invoke: rec('invoke', async (cmd) => (cmd === 'app.getVersion' ? answer(${JSON.stringify(invokeVersion)}) : null)) },
      app: { getVersion: rec('getVersion', async () => answer(${JSON.stringify(version)})) },
      updater: { check: rec('check', async () => {
        const next = checks.length > 1 ? checks.shift() : checks[0];
        if (next === 'fail') throw new Error('network down');
        return next && update(next);
      }) },
      process: { relaunch: rec('relaunch', async () => {}) },
      fs: {
        readDir: async () => ['a.jpg', 'b.jpg', 'c.jpg'].map((name) => ({ name, isFile: true, isDirectory: false, size: photo.length, mtime: 0 })),
        readFile: async (p, r) => (r ? photo.slice(r.offset, r.offset + r.length) : photo.slice()),
        exists: async () => false,
        writeTextFile: rec('write', () => new Promise((resolve) => writes.push(resolve))),
      },
      dialog,
    };
  })();`;
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter(([c]) => c === n).map(([, ...a]) => a), name);
const callCount = async (page, name) => (await calls(page, name)).length;
const waitForCalls = (page, name, count) => page.waitForFunction(
  ([n, c]) => window.__calls.filter(([call]) => call === n).length >= c, [name, count]);
const updateLog = (page) => page.evaluate(() => (JSON.parse(localStorage.getItem('kv_oplog_v1') || '{}').entries || [])
  .filter((e) => e.includes('アップデート')).map((e) => e.replace(/^\[[^\]]*\] /, '')));
const button = (page) => page.evaluate(() => {
  const b = document.getElementById('btnUpdate');
  return { text: b.textContent, title: b.title, label: b.getAttribute('aria-label'), found: b.classList.contains('has-update'),
    shown: !document.getElementById('updateBox').hidden };
});
/** Answers the oldest open question once it is asked. */
async function answer(page, nth, yes) {
  await waitForCalls(page, 'ask', nth);
  await page.evaluate((y) => window.__answer(y), yes);
}
/**
 * One task later: the fake host answers within microtasks, so by then the
 * page's flow has ended or waits for a question or a write.
 */
const settled = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
async function clickUpdate(page) {
  await page.click('#btnUpdate');
  await settled(page);
}
const startupSettled = (page) => page.waitForFunction(() => (JSON.parse(localStorage.getItem('kv_oplog_v1') || '{}').entries || [])
  .some((e) => e.includes('アップデート確認（起動時）')));

test('a version found at start: "⬆️" names both versions; a click asks to install without a second check', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await startupSettled(page);
    await page.waitForFunction(() => document.getElementById('btnUpdate').textContent === '⬆️');
    assert.deepEqual(await button(page), { text: '⬆️', title: FOUND_TITLE, label: FOUND_TITLE, found: true, shown: true });
    const order = await page.evaluate(() => window.__calls.map(([c, a]) => (c === 'invoke' ? a : c)));
    assert.deepEqual(order.slice(0, 3), ['getVersion', 'check', 'total_memory_mb'], 'step 1 runs before the host is asked for memory');

    await clickUpdate(page);
    await answer(page, 1, true);
    await waitForCalls(page, 'relaunch', 1);
    assert.deepEqual(await calls(page, 'ask'), [installQuestion('現在 1.19.0 → 新しい 1.20.0')]);
    assert.deepEqual(await callCount(page, 'check'), 1);
    assert.deepEqual(await callCount(page, 'install'), 1);
    assert.deepEqual(await updateLog(page), ['アップデート確認（起動時）：新しいバージョン 1.20.0 あり']);
    assert.deepEqual(info.errors, []);
  }, { initScript: { content: fakeHost({ checks: ['1.20.0'] }) } });
});

test('the button\'s look: a 34 px circle, in the accent colour with its ring once a version is found', { timeout: TIMEOUT }, async () => {
  const look = (page) => page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('btnUpdate'));
    const box = getComputedStyle(document.getElementById('updateBox'));
    return { size: [style.width, style.height, style.minHeight], radius: style.borderRadius, padding: style.padding,
      line: style.lineHeight, background: style.backgroundColor, ink: style.color, weight: style.fontWeight,
      ring: style.boxShadow, box: [box.display, box.columnGap] };
  });
  const viewport = { width: 1800, height: 900 };  // above the compact top bar's 1700 px
  let found = null;
  await withBrowserBuild(async (page) => {
    await page.waitForFunction(() => document.getElementById('btnUpdate').classList.contains('has-update'));
    found = await look(page);
    await page.hover('#btnUpdate');
    assert.equal((await look(page)).background, 'rgb(255, 207, 92)', 'hovered: the accent-2 colour');
  }, { initScript: { content: fakeHost({ checks: ['1.20.0'] }) }, viewport });
  assert.deepEqual(found, {
    size: ['34px', '34px', '34px'], radius: '50%', padding: '0px', line: '17.92px',
    background: 'rgb(240, 180, 41)', ink: 'rgb(26, 20, 0)', weight: '900', ring: 'rgba(240, 180, 41, 0.25) 0px 0px 0px 3px',
    box: ['flex', '8px'],  // an inline flex box inside the brand's flex box computes as flex
  });
  await withBrowserBuild(async (page) => {
    await startupSettled(page);
    const plain = await look(page);
    assert.deepEqual([plain.size, plain.ring, plain.weight], [['34px', '34px', '34px'], 'none', '600']);
    assert.notEqual(plain.background, found.background);
  }, { initScript: { content: fakeHost({ checks: [null] }) }, viewport });
});

test('the same version: nothing changes at start; the check by hand says it is the latest; No cancels', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await startupSettled(page);
    assert.deepEqual(await button(page), { text: '🔄', title: 'アップデートを確認', label: 'アップデートを確認', found: false, shown: true });
    await clickUpdate(page);
    await answer(page, 1, true);
    await waitForCalls(page, 'message', 1);
    assert.deepEqual(await calls(page, 'message'), [['最新のバージョンです', { title: 'アップデート確認', kind: 'info' }]]);

    await clickUpdate(page);
    await answer(page, 2, false);
    await page.waitForFunction(() => localStorage.getItem('kv_oplog_v1').includes('キャンセル'));
    assert.deepEqual(await calls(page, 'ask'), [CHECK_QUESTION, CHECK_QUESTION]);
    assert.equal(await callCount(page, 'check'), 2, 'the start and the first click');
    assert.deepEqual(await updateLog(page), ['アップデート確認（起動時）：最新', 'アップデート確認開始（手動）',
      'アップデート確認結果：最新', 'アップデート確認：キャンセル']);
    assert.equal((await button(page)).text, '🔄');
    assert.deepEqual(info.errors, []);
  }, { initScript: { content: fakeHost({ checks: [null] }) } });
});

test('the version query: its second way names the pair; when both fail the question names the new version alone', { timeout: TIMEOUT }, async () => {
  const cases = [
    // version, its second way, shown pair, button title
    ['1.19.0', null, '現在 1.19.0 → 新しい 1.20.0', FOUND_TITLE],
    ['', '1.19.0', '現在 1.19.0 → 新しい 1.20.0', FOUND_TITLE],
    [null, '1.19.0', '現在 1.19.0 → 新しい 1.20.0', FOUND_TITLE],
    [null, null, 'バージョン 1.20.0', 'アップデートがあります（バージョン 1.20.0）。押すと実行を確認します'],
  ];
  for (const [version, invokeVersion, pair, title] of cases) {
    await withBrowserBuild(async (page) => {
      await page.waitForFunction(() => document.getElementById('btnUpdate').textContent === '⬆️');
      assert.equal((await button(page)).title, title, String([version, invokeVersion]));
      await clickUpdate(page);
      await answer(page, 1, false);
      assert.deepEqual(await calls(page, 'ask'), [installQuestion(pair)]);
      assert.equal(await callCount(page, 'install'), 0, 'No installs nothing');
      assert.equal((await button(page)).text, '⬆️', 'the button keeps the found version');
    }, { initScript: { content: fakeHost({ checks: ['1.20.0'], version, invokeVersion }) } });
  }
});

test('a failed install shows the one failure message, from the check by hand and from a version found at start', { timeout: TIMEOUT }, async () => {
  const cases = [
    // checks, questions answered Yes before the install
    [['fail', '1.20.0'], 2],
    [['1.20.0'], 1],
  ];
  for (const [checks, yeses] of cases) {
    await withBrowserBuild(async (page, info) => {
      await startupSettled(page);
      await clickUpdate(page);
      for (let n = 1; n <= yeses; n += 1) await answer(page, n, true);
      await waitForCalls(page, 'message', 1);
      assert.deepEqual(await calls(page, 'message'), [[FAILED, { title: 'アップデート確認', kind: 'info' }]], String(checks));
      assert.equal(await callCount(page, 'relaunch'), 0);
      const log = await updateLog(page);
      assert.equal(log[log.length - 1], 'アップデート確認結果：失敗');
      assert.deepEqual(await button(page), { text: '⬆️', title: FOUND_TITLE, label: FOUND_TITLE, found: true, shown: true },
        'the found version stays');
      const errors = await page.evaluate(() => JSON.parse(localStorage.getItem('kv_oplog_v1')).errors);
      assert.deepEqual([errors, info.errors], [[], []], 'no unhandled rejection');
      if (checks[0] === 'fail') assert.equal(log[0], 'アップデート確認（起動時）：失敗');
    }, { initScript: { content: fakeHost({ checks, install: 'fail' }) } });
  }
});

test('without a question to ask, the check counts as Yes and the install as No', { timeout: TIMEOUT }, async () => {
  for (const checks of [[null, '1.20.0'], ['1.20.0']]) {
    await withBrowserBuild(async (page) => {
      await startupSettled(page);
      await clickUpdate(page);
      await page.waitForFunction(() => document.getElementById('btnUpdate').textContent === '⬆️');
      await settled(page);
      assert.equal(await callCount(page, 'check'), checks.length, `${checks}: checked by hand only when nothing was found`);
      assert.equal(await callCount(page, 'install'), 0, 'nothing is installed without an answer');
    }, { initScript: { content: fakeHost({ checks, ask: false }) } });
  }
});

test('a second click during the flow does nothing', { timeout: TIMEOUT }, async () => {
  for (const checks of [[null, '1.20.0'], ['1.20.0']]) {
    await withBrowserBuild(async (page) => {
      await startupSettled(page);
      await clickUpdate(page);
      await waitForCalls(page, 'ask', 1);
      await clickUpdate(page);
      await clickUpdate(page);
      await answer(page, 1, true);
      if (checks[0] === null) await answer(page, 2, true);
      await waitForCalls(page, 'relaunch', 1);
      await clickUpdate(page);
      await answer(page, checks.length + 1, false);
      assert.equal(await callCount(page, 'ask'), checks.length + 1, `${checks}: one question per step, and again after the flow`);
      assert.equal(await callCount(page, 'check'), checks.length);
      assert.equal(await callCount(page, 'install'), 1);
    }, { initScript: { content: fakeHost({ checks }) } });
  }
});

test('before installing, the list save is written and remaining candidates are asked about (No stops); the restart waits for a later save', { timeout: TIMEOUT }, async () => {
  const CANDIDATES = ['削除候補が 2 件残っています（まだ削除は実行されていません）。このまま閉じますか？',
    { title: '削除候補が残っています', kind: 'warning' }];
  for (const goOn of [false, true]) {
    await withBrowserBuild(async (page) => {
      await page.waitForFunction(() => document.getElementById('btnUpdate').textContent === '⬆️');
      await page.click('#btnPickDir');
      await page.waitForFunction(() => document.getElementById('statTotal').textContent === '3');
      for (const key of ['Insert', 'Delete', 'ArrowRight', 'Delete']) await page.keyboard.press(key);
      await page.waitForFunction(() => document.getElementById('delCount').textContent === '（2件）');

      await clickUpdate(page);
      await answer(page, 1, true);
      await waitForCalls(page, 'write', 1);
      await settled(page);
      assert.deepEqual([await callCount(page, 'ask'), await callCount(page, 'install')], [1, 0], 'the save is written first');
      assert.match((await calls(page, 'write'))[0][0], /^\/shots\/kivrana-favorites\.txt$/);
      await page.evaluate(() => window.__endWrites());
      await answer(page, 2, goOn);
      await settled(page);
      assert.deepEqual((await calls(page, 'ask'))[1], CANDIDATES);
      if (goOn) {
        // a mark made during the download is written before the restart
        await waitForCalls(page, 'install', 1);
        await page.keyboard.press('Insert');
        await page.evaluate(() => window.__endInstall());
        await waitForCalls(page, 'write', 2);
        await settled(page);
        assert.equal(await callCount(page, 'relaunch'), 0);
        await page.evaluate(() => window.__endWrites());
        await waitForCalls(page, 'relaunch', 1);
        assert.equal(await callCount(page, 'install'), 1);
      } else {
        assert.deepEqual([await callCount(page, 'install'), await callCount(page, 'relaunch')], [0, 0], 'No stops');
        assert.equal((await button(page)).text, '⬆️');
      }
      assert.equal(await page.textContent('#delCount'), '（2件）', 'no candidate is deleted');
    }, { initScript: { content: fakeHost({ checks: ['1.20.0'], install: 'held' }) } });
  }
});

test('without the update service the button stays hidden', { timeout: TIMEOUT }, async () => {
  const noUpdater = '(() => { window.__HOST__ = { core: { invoke: async () => null } }; })();';
  await withBrowserBuild(async (page) => {
    await page.waitForFunction(() => document.body.classList.contains('desktop'));
    assert.equal(await page.isHidden('#updateBox'), true);
  }, { initScript: { content: noUpdater } });
});
