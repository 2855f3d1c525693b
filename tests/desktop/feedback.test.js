'use strict';
// The feedback send from the custom-scheme page of the test-only build, whose
// page sends to a loopback endpoint and which trusts the certificate made here
// for that host alone. The token is compared, never printed.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitFor, ROOT } = require('./webdriver');
const { ENDPOINT, makeCertificate, startFeedbackServer } = require('../feedback-server');

const BUILD = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build');
const BINARY = path.join(BUILD, 'kivrana-feedback-test');
const TEST_DIR = path.join(BUILD, 'feedback-test');
const TIMEOUT = { timeout: 90000 };
const skip = fs.existsSync(BINARY) ? false : `no test-only build at ${BINARY}`;

/** The host and token the test-only build's page was packed with. */
function packedValues() {
  const text = fs.readFileSync(path.join(TEST_DIR, 'page-values.txt'), 'utf8');
  return Object.fromEntries(text.split('\n').filter(Boolean).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
}

test('the custom-scheme page sends its preflight and POST to the loopback endpoint', { ...TIMEOUT, skip }, async () => {
  const { KIVRANA_FEEDBACK_HOST: host, KIVRANA_FEEDBACK_TOKEN: token } = packedValues();
  const certificate = makeCertificate(TEST_DIR);
  const endpoint = await startFeedbackServer({ certificate, origins: ['kivrana://localhost'], port: Number(host.split(':')[1]) });
  const other = await startFeedbackServer({ certificate, origins: ['kivrana://localhost'] });
  const app = await startApp({ binary: BINARY });
  try {
    await app.execute(`document.getElementById('feedbackMessage').value = 'C:\\\\Users\\\\a\\\\b.txt';
      document.getElementById('btnFeedback').click();
      document.getElementById('btnFeedbackSend').click();`);
    const label = () => app.execute("return document.getElementById('btnFeedbackSend').textContent");
    assert.equal(await waitFor(label, '送信済み', 20000), '送信済み',
      await app.execute("return document.getElementById('feedbackResult').textContent"));

    assert.deepEqual(endpoint.requests.map((r) => [r.method, r.url]), [['OPTIONS', ENDPOINT], ['POST', ENDPOINT]]);
    const post = endpoint.requests[1];
    assert.equal(post.headers.origin, 'kivrana://localhost');
    assert.equal(post.headers['content-type'], 'application/json');
    assert.ok(post.headers['x-feedback-token'] === token, 'the POST carries the build\'s token');
    const body = JSON.parse(post.body);
    assert.equal(body.message, '[パス]');
    assert.deepEqual(body.fields, { version: '1.19', mode: 'select' });
    assert.match(body.report, /^バージョン: version 1\.19.*／EXE版（Desktop）$/m);

    // The policy allows the one feedback origin: another loopback port is refused before any request.
    const refused = await app.execute(`const url = arguments[0];
      let violation = '';
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.blockedURI; }, { once: true });
      return fetch(url, { method: 'POST', body: 'x' }).then(() => 'sent', (e) => new Promise((r) => setTimeout(() => r(violation || e.message), 100)));`,
    [`https://127.0.0.1:${other.port}${ENDPOINT}`]);
    assert.match(refused, new RegExp(`^https://127\\.0\\.0\\.1:${other.port}`));
    assert.deepEqual(other.requests, []);
  } finally {
    await app.quit();
    await endpoint.close();
    await other.close();
    for (const name of ['cert.pem', 'key.pem']) fs.rmSync(path.join(TEST_DIR, name), { force: true });
  }
});
