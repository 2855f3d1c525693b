'use strict';
// The dialog service through the real host: its boxes open as windows of
// their own and leave the page's other calls answered meanwhile. Choosing in
// them needs a person; that part is checked by hand.
const assert = require('node:assert/strict');
const { test } = require('node:test');

const { withApp, waitUntil } = require('./webdriver');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 90000 };

const dialogTitled = (app, title) => waitUntil(() => windowsOf(app.pid).find((w) => w.title === title), 10000, title);

test('a message box opens under its own title, pending, while other calls are answered', TIMEOUT, () =>
  withApp({}, async (app) => {
    // Markup and format directives in the page's texts stay plain text.
    await app.execute(`window.answer = 'pending';
      __HOST__.dialog.message('<b>%s %n</b> 削除候補', { title: '確認 <i>%d</i>', kind: 'warning' })
        .then(() => { window.answer = 'closed'; });`);
    const box = await dialogTitled(app, '確認 <i>%d</i>');
    assert.ok(box.width < 1360);
    assert.equal(await app.execute("return __HOST__.core.invoke('get_launch_file')"), null);
    assert.equal(await app.execute('return window.answer'), 'pending');
  }));

test('a huge message text and a long title are cut with an ellipsis, and the host keeps answering', TIMEOUT, () =>
  withApp({}, async (app) => {
    await app.execute(`__HOST__.dialog.message('削'.repeat(8 * 1024 * 1024), { title: '確'.repeat(250) });`);
    await dialogTitled(app, `${'確'.repeat(199)}…`);
    assert.equal(await app.execute("return __HOST__.core.invoke('get_launch_file')"), null);
  }));

test('the folder picker opens under the page\'s title, pending', TIMEOUT, () =>
  withApp({}, async (app) => {
    await app.execute(`window.answer = 'pending';
      __HOST__.dialog.open({ directory: true, multiple: false, title: '写真フォルダを選択' })
        .then((chosen) => { window.answer = chosen; });`);
    await dialogTitled(app, '写真フォルダを選択');
    assert.equal(await app.execute("return __HOST__.app.getVersion()"), '1.19.0');
    assert.equal(await app.execute('return window.answer'), 'pending');
  }));
