'use strict';
// A folder opened through a link: the host names the real folder behind it,
// and the feedback text keeps that path out as it keeps out the opened one.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitUntil } = require('./webdriver');
const { FIXTURES } = require('../fixtures');

const TIMEOUT = { timeout: 120000 };

test('the real path behind a linked folder is scrubbed from the feedback text', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-linked-'));
  const real = path.join(root, 'Trip 2024');
  const link = path.join(root, 'link');
  fs.mkdirSync(real);
  fs.symlinkSync(real, link);
  fs.copyFileSync(path.join(FIXTURES, 'reduced', 'Canon.jpg'), path.join(real, 'IMG_1.JPG'));
  try {
    const app = await startApp({ args: [path.join(link, 'IMG_1.JPG')] });
    try {
      await waitUntil(async () => (await app.execute("return document.getElementById('statTotal').textContent")) === '1',
        30000, 'the photo loaded');
      assert.equal(await app.execute('return __HOST__.fs.realPath(arguments[0])', [link]), fs.realpathSync(real));
      const preview = await waitUntil(async () => {
        const text = await app.execute(`const message = document.getElementById('feedbackMessage');
          message.value = arguments[0];
          document.getElementById('btnFeedback').click();
          return document.getElementById('feedbackPreview').value;`, [`開いたのは ${fs.realpathSync(real)} です`]);
        return text.includes('【メッセージ】') ? text : null;
      }, 10000, 'the preview');
      const message = preview.split('\n')[1];
      assert.equal(message, '開いたのは [フォルダ] です');
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
