'use strict';
// The feedback send in Chromium: the page is served from one loopback origin
// and sends to a recording HTTPS endpoint on another, whose certificate is made
// here and trusted by its key's pin. The test token is compared, never printed.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { withBrowserBuild } = require('./chromium');
const { ENDPOINT, makeToken, makeCertificate, startFeedbackServer, packFeedbackPage } = require('../feedback-server');

const TIMEOUT = 60_000;
const FAILURE_TAIL = '）。ネットワーク接続を確認するか、「内容をコピー」でコピーしてチャットに貼り付けてください。';

/** Runs body(page, endpoint, token) on a page packed to send to a fresh endpoint. */
async function withFeedbackPage(body, { initScript, answer = 'ok' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-feedback-'));
  const certificate = makeCertificate(dir);
  const origins = [];
  const endpoint = await startFeedbackServer({ certificate, origins });
  endpoint.answer = answer;
  const token = makeToken();
  try {
    const file = packFeedbackPage(dir, `127.0.0.1:${endpoint.port}`, token);
    await withBrowserBuild(async (page, info) => {
      origins.push(new URL(info.url).origin);
      page.consoleText = [];
      page.on('console', (message) => page.consoleText.push(message.text()));
      await body(page, endpoint, token, info);
    }, { file, initScript, intercept: false, args: [`--ignore-certificate-errors-spki-list=${certificate.spkiPin}`] });
  } finally {
    await endpoint.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function openDialog(page, message = '') {
  await page.click('#btnFeedback');
  await page.waitForFunction(() => !document.getElementById('feedbackModal').hidden);
  if (message) await page.fill('#feedbackMessage', message);
}

const sendState = (page) => page.evaluate(() => {
  const button = /** @type {HTMLButtonElement} */ (document.getElementById('btnFeedbackSend'));
  const result = document.getElementById('feedbackResult');
  return { label: button.textContent, disabled: button.disabled, result: result.textContent, err: result.classList.contains('err') };
});

const settled = (page) => page.waitForFunction(() => {
  const label = document.getElementById('btnFeedbackSend').textContent;
  return label === '送信済み' || label === '送信する';
});

/** Every place the page keeps text a user or a log could see: storage, the document's text and fields, the console. */
const visibleTexts = async (page) => [
  ...(await page.evaluate(() => [
    JSON.stringify(Object.entries(localStorage)),
    document.body.innerText,
    ...[...document.querySelectorAll('textarea, input')].map((el) => /** @type {HTMLInputElement} */ (el).value),
    ...[...document.querySelectorAll('body *:not(script)')].flatMap((el) => [...el.attributes].map((a) => a.value)),
  ])),
  ...page.consoleText,
];

test('the preflight comes first, then the POST with the exact headers and the scrubbed body; 200 shows sent', { timeout: TIMEOUT }, async () => {
  await withFeedbackPage(async (page, endpoint, token, info) => {
    await openDialog(page, '固まりました C:\\Users\\a\\b.txt と IMG_0001.CR3');
    await page.click('#btnFeedbackSend');
    await settled(page);
    assert.deepEqual(await sendState(page), {
      label: '送信済み', disabled: true, result: '送信しました。フィードバックありがとうございます！', err: false,
    });

    const origin = new URL(info.url).origin;
    assert.deepEqual(endpoint.requests.map((r) => [r.method, r.url]), [['OPTIONS', ENDPOINT], ['POST', ENDPOINT]]);
    const [preflight, post] = endpoint.requests;
    assert.equal(preflight.headers.origin, origin);
    assert.equal(preflight.headers['access-control-request-method'], 'POST');
    assert.deepEqual(preflight.headers['access-control-request-headers'].split(',').sort(), ['content-type', 'x-feedback-token']);
    assert.equal(post.headers.origin, origin);
    assert.equal(post.headers['content-type'], 'application/json');
    assert.ok(post.headers['x-feedback-token'] === token, 'the POST carries the build\'s token');

    const body = JSON.parse(post.body);
    assert.deepEqual(Object.keys(body), ['message', 'report', 'fields']);
    // a word before a photo name may begin it, as names hold blanks: it goes with the name
    assert.equal(body.message, '固まりました [パス] [ファイル]');
    assert.deepEqual(body.fields, { version: '1.19', mode: 'select' });
    const preview = await page.inputValue('#feedbackPreview');
    assert.equal(preview, `【メッセージ】\n${body.message}\n\n【レポート】\n${body.report}`);
    assert.match(body.report, /\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] フィードバック送信を試行$/m, 'the report holds the attempt');

    assert.ok(!post.body.includes(token), 'the token is not in the body');
    assert.ok(!(await visibleTexts(page)).some((text) => text.includes(token)), 'the token is nowhere the page shows or keeps');
    assert.deepEqual(info.errors, []);
  });
});

test('a refused request, a closed port and a silent server fail visibly with the reason, and the button comes back', { timeout: TIMEOUT }, async () => {
  await withFeedbackPage(async (page, endpoint, token) => {
    await page.clock.install();
    await openDialog(page);
    await page.click('#btnFeedbackSend');
    await settled(page);
    assert.deepEqual(await sendState(page), { label: '送信する', disabled: false, result: `送信に失敗しました（HTTP 403${FAILURE_TAIL}`, err: true });

    endpoint.answer = 'silent';
    await page.click('#btnFeedbackSend');
    await page.waitForFunction((n) => document.getElementById('btnFeedbackSend').textContent === '送信中…', null);
    const waitForPost = async () => { while (endpoint.posts().length < 2) await new Promise((r) => setTimeout(r, 20)); };
    await waitForPost();
    await page.clock.runFor(29_000);
    assert.equal((await sendState(page)).label, '送信中…', 'still sending before 30 s');
    await page.clock.runFor(1_000);
    await settled(page);
    assert.deepEqual(await sendState(page), {
      label: '送信する', disabled: false, result: `送信に失敗しました（timed out after 30 s${FAILURE_TAIL}`, err: true,
    });

    await endpoint.close();
    await page.click('#btnFeedbackSend');
    await settled(page);
    const closed = await sendState(page);
    assert.deepEqual({ ...closed, result: undefined }, { label: '送信する', disabled: false, result: undefined, err: true });
    assert.match(closed.result, /^送信に失敗しました（Failed to fetch）/, 'Chromium\'s own message');

    const log = await page.evaluate(() => JSON.parse(localStorage.getItem('kv_oplog_v1')).entries.map((e) => e.replace(/^\[[^\]]*\] /, '')));
    assert.deepEqual(log.filter((e) => e.startsWith('フィードバック送信')), [
      'フィードバック送信を試行', 'フィードバック送信失敗：HTTP 403',
      'フィードバック送信を試行', 'フィードバック送信失敗：timed out after 30 s',
      'フィードバック送信を試行', 'フィードバック送信失敗：Failed to fetch',
    ]);
    assert.ok(!(await visibleTexts(page)).some((text) => text.includes(token)), 'no failure shows the token');
  }, { answer: 403 });
});

test('a double click sends one request; reopening enables the button again', { timeout: TIMEOUT }, async () => {
  await withFeedbackPage(async (page, endpoint) => {
    await openDialog(page);
    await page.dblclick('#btnFeedbackSend');
    await settled(page);
    assert.equal(endpoint.posts().length, 1);
    await page.click('#btnFeedbackClose');
    assert.equal(await page.isHidden('#feedbackModal'), true);
    await openDialog(page);
    assert.deepEqual(await sendState(page), { label: '送信する', disabled: false, result: '', err: false });
    // a click on the backdrop closes, one on the panel does not
    await page.click('.feedback-modal h3');
    assert.equal(await page.isHidden('#feedbackModal'), false);
    await page.mouse.click(5, 5);
    assert.equal(await page.isHidden('#feedbackModal'), true);
  });
});

test('copy through the clipboard', { timeout: TIMEOUT }, async () => {
  await withFeedbackPage(async (page, endpoint, token, info) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(info.url).origin });
    await openDialog(page, 'メモ');
    await page.click('#btnFeedbackCopy');
    await page.waitForFunction(() => document.getElementById('feedbackResult').textContent !== '');
    assert.equal(await page.textContent('#feedbackResult'), '内容をコピーしました。チャットなどに貼り付けて送ってください。');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await page.inputValue('#feedbackPreview'));
  });
});

// Without the clipboard call the document's copy command copies a selected text area; a refusal is a failure.
const withoutClipboard = `(() => {
  Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined });
  const copy = document.execCommand.bind(document);
  window.__copied = [];
  window.__refuse = false;
  document.execCommand = (command, ...rest) => {
    window.__copied.push(String(document.getSelection()) || document.activeElement.value);
    return window.__refuse ? false : copy(command, ...rest);
  };
})();`;

test('copy through the fallback, and its refusal', { timeout: TIMEOUT }, async () => {
  await withFeedbackPage(async (page) => {
    await openDialog(page, 'メモ');
    await page.click('#btnFeedbackCopy');
    await page.waitForFunction(() => document.getElementById('feedbackResult').textContent !== '');
    assert.equal(await page.textContent('#feedbackResult'), '内容をコピーしました。チャットなどに貼り付けて送ってください。');
    assert.deepEqual(await page.evaluate(() => window.__copied), [await page.inputValue('#feedbackPreview')]);
    assert.equal(await page.evaluate(() => document.querySelectorAll('textarea').length), 2, 'the helper area is gone');

    await page.evaluate(() => { window.__refuse = true; });
    await page.click('#btnFeedbackCopy');
    await page.waitForFunction(() => document.getElementById('feedbackResult').classList.contains('err'));
    assert.equal(await page.textContent('#feedbackResult'), 'コピーできませんでした。プレビュー欄の文字を選択して手動でコピーしてください。');
  }, { initScript: { content: withoutClipboard } });
});

/** What the dialog offers: the send and copy buttons as shown, and the copy-only line. */
const offers = (page) => page.evaluate(() => {
  const shown = (id) => document.getElementById(id).checkVisibility();
  return { send: shown('btnFeedbackSend'), copy: shown('btnFeedbackCopy'), copyOnly: shown('feedbackCopyOnly') };
});

test('a build without an endpoint offers copying only, with a line that says so, in English too; one with an endpoint offers both', { timeout: TIMEOUT }, async () => {
  await withBrowserBuild(async (page, info) => {
    await openDialog(page);
    assert.deepEqual(await offers(page), { send: false, copy: true, copyOnly: true });
    await page.keyboard.press('Escape');
    await page.click('#btnSettings');
    await page.selectOption('#setLangSel', 'en');
    await page.keyboard.press('Escape');
    await openDialog(page);
    assert.match(await page.textContent('#feedbackCopyOnly'), /^This build has no address to send to/);
    assert.deepEqual(info.errors, []);
  });
  await withFeedbackPage(async (page) => {
    await openDialog(page);
    assert.deepEqual(await offers(page), { send: true, copy: true, copyOnly: false });
  });
});
