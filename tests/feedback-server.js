'use strict';
// The feedback endpoint for tests: an HTTPS server on 127.0.0.1 with a
// certificate made here (openssl, into a temporary folder), that records every
// request and answers as the test says. Also packs a browser page that sends
// to it with a token made here; the token is never printed.
const crypto = require('node:crypto');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build');
const ENDPOINT = '/kivrana/feedback.php';

/** A token of the product's form: a 13-character prefix and 6 lower-case hex digits. */
const makeToken = () => `kivrana-test-${crypto.randomBytes(3).toString('hex')}`;

/** A self-signed certificate for 127.0.0.1; {key, cert, certFile, spkiPin, dir}. */
function makeCertificate(dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-feedback-cert-'))) {
  const keyFile = path.join(dir, 'key.pem');
  const certFile = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', keyFile, '-out', certFile, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const cert = fs.readFileSync(certFile);
  const spki = new crypto.X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' });
  return {
    dir, certFile, key: fs.readFileSync(keyFile), cert,
    spkiPin: crypto.createHash('sha256').update(spki).digest('base64'),
  };
}

/**
 * Starts the endpoint. answer: 'ok' (200), a status number, or 'silent' (never answers).
 * The preflight is answered for the allowed origins only.
 * @param {{certificate: object, origins: string[], port?: number}} options
 */
function startFeedbackServer({ certificate, origins, port = 0 }) {
  const requests = [];
  const held = [];
  const server = https.createServer({ key: certificate.key, cert: certificate.cert }, (req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      const record = { method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString('utf8') };
      requests.push(record);
      const origin = req.headers.origin;
      const cors = origins.includes(origin) ? { 'access-control-allow-origin': origin, vary: 'Origin' } : {};
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          ...cors,
          'access-control-allow-methods': 'POST',
          'access-control-allow-headers': 'Content-Type, X-Feedback-Token',
          'access-control-max-age': '0',
        });
        res.end();
        return;
      }
      if (endpoint.answer === 'silent') {
        held.push(res);
        return;
      }
      const status = endpoint.answer === 'ok' ? 200 : endpoint.answer;
      res.writeHead(status, { ...cors, 'content-type': 'application/json' });
      res.end(status === 200 ? '{"ok":true}' : '{"ok":false}');
    });
  });
  const endpoint = {
    answer: 'ok',
    requests,
    posts: () => requests.filter((r) => r.method === 'POST'),
    port: 0,
    close: () => new Promise((resolve) => {
      for (const res of held) res.destroy();
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      endpoint.port = server.address().port;
      resolve(endpoint);
    });
  });
}

/** Packs the built bundle into a browser page that sends to host with token; returns the page's path. */
function packFeedbackPage(dir, host, token) {
  const values = path.join(dir, 'values.txt');
  fs.writeFileSync(values, `KIVRANA_FEEDBACK_HOST=${host}\nKIVRANA_FEEDBACK_TOKEN=${token}\n`);
  const html = path.join(dir, 'index.html');
  execFileSync(path.join(BUILD, 'tools', 'kivrana-pack'), [
    path.join(ROOT, 'page', 'index.html'), path.join(BUILD, 'page', 'page.js'), values, html,
    path.join(dir, 'page_asset.cpp'), path.join(ROOT, 'page', 'css', 'index.css'),
  ], { stdio: 'ignore' });
  return html;
}

module.exports = { ENDPOINT, makeToken, makeCertificate, startFeedbackServer, packFeedbackPage };
