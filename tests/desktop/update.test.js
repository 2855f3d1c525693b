'use strict';
// An update end to end, with the test-only build of the program that takes the
// update host, key and CA from the environment: a loopback HTTPS feed
// announces 1.20.0, the button names both versions, Yes is answered from the
// keyboard, the program's file is swapped for the signed package, and the
// restarted process runs from the new file with the same arguments. The CA,
// the server's certificate and the minisign key pair are made here and thrown away.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { test } = require('node:test');

const { startApp, waitUntil, alive, endInstance, runningFrom, ROOT } = require('./webdriver');
const { windowsOf } = require('./x11');

const TIMEOUT = { timeout: 120000 };
const UPDATE_HOST = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'tests', 'desktop', 'kivrana-update-test');
// GTK's own buttons in English (gettext ignores LANGUAGE under the C locale); the page in Japanese.
const C_LOCALE = { LANG: 'C', LC_ALL: 'C', LANGUAGE: 'ja_JP' };
const QUESTION_TITLE = 'アップデート';

const run = (command, args, options = {}) => execFileSync(command, args, { stdio: 'ignore', ...options });

/** A CA, a certificate for 127.0.0.1 from it, and a minisign key pair, in dir. */
function makeKeys(dir) {
  const file = (name) => path.join(dir, name);
  const key = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  run('openssl', ['req', '-x509', ...key, '-keyout', file('ca.key'), '-out', file('ca.pem'), '-days', '1',
    '-subj', '/CN=kivrana-test-ca']);
  run('openssl', ['req', ...key, '-keyout', file('host.key'), '-out', file('host.csr'), '-subj', '/CN=127.0.0.1']);
  fs.writeFileSync(file('host.ext'), 'subjectAltName=IP:127.0.0.1\n');
  run('openssl', ['x509', '-req', '-in', file('host.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-days', '1', '-extfile', file('host.ext'), '-out', file('host.pem')]);
  run('minisign', ['-G', '-W', '-p', file('update.pub'), '-s', file('update.key')]);
  return { ca: file('ca.pem'), cert: file('host.pem'), key: file('host.key'), signer: file('update.key'),
    publicKey: fs.readFileSync(file('update.pub')).toString('base64') };
}

/** The Base64 text of the package's minisign signature file, bound to version. */
function sign(keys, dir, bytes, version) {
  const packageFile = path.join(dir, 'package.gz');
  fs.writeFileSync(packageFile, bytes);
  run('minisign', ['-S', '-s', keys.signer, '-m', packageFile, '-t', `file:kivrana\tversion:${version}`]);
  return fs.readFileSync(`${packageFile}.minisig`).toString('base64');
}

/** Serves the feed and the package over HTTPS on 127.0.0.1; every request lands in `requests`. */
async function serveUpdate(keys, feed, packageBytes) {
  const requests = [];
  const server = https.createServer({ cert: fs.readFileSync(keys.cert), key: fs.readFileSync(keys.key) }, (req, res) => {
    requests.push({ path: req.url, accept: req.headers.accept, agent: req.headers['user-agent'] });
    if (req.url === '/kivrana/latest.json') {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify(feed(server.address().port)));
    } else if (req.url === '/packages/kivrana.gz') {
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': packageBytes.length });
      res.end(packageBytes);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, host: `127.0.0.1:${server.address().port}` };
}

const argvOf = (pid) => fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(0, -1);

test('a signed 1.20.0 replaces the program after Yes, and the new file starts with the same arguments', TIMEOUT, async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-update-'));
  const folder = path.join(work, 'install');
  fs.mkdirSync(folder);
  const program = path.join(folder, 'kivrana');
  fs.copyFileSync(UPDATE_HOST, program);
  fs.chmodSync(program, 0o750);
  // the new program: this build with a tail that tells the files apart (a loader ignores it)
  const fresh = Buffer.concat([fs.readFileSync(UPDATE_HOST), Buffer.from('\nkivrana 1.20.0 test package\n')]);
  const packageBytes = zlib.gzipSync(fresh);
  const keys = makeKeys(work);
  const signature = sign(keys, work, packageBytes, '1.20.0');
  const platform = `linux-${os.machine()}`;
  const feed = (port) => ({ version: '1.20.0', notes: 'test', pub_date: '2026-12-18T00:00:00Z',
    platforms: { [platform]: { url: `https://127.0.0.1:${port}/packages/kivrana.gz`, signature } } });
  const { server, requests, host } = await serveUpdate(keys, feed, packageBytes);

  const env = { ...C_LOCALE, KIVRANA_TEST_UPDATE_HOST: host, KIVRANA_TEST_UPDATE_PUBKEY: keys.publicKey,
    KIVRANA_TEST_UPDATE_CA: keys.ca };
  const app = await startApp({ binary: program, args: ['--updated'], env });
  let successor = null;
  try {
    const title = await waitUntil(async () => {
      const found = await app.execute(`const b = document.getElementById('btnUpdate');
        return b.textContent === '⬆️' && !document.getElementById('updateBox').hidden ? b.title : null;`);
      return found;
    }, 30000, 'the found version on the button');
    assert.equal(title, 'アップデートがあります（現在 1.19.0 → 新しい 1.20.0）。押すと実行を確認します');
    assert.deepEqual(fs.readFileSync(program), fs.readFileSync(UPDATE_HOST), 'nothing is installed before Yes');

    await app.execute("setTimeout(() => document.getElementById('btnUpdate').click(), 0);");
    const [box] = await waitUntil(() => {
      const shown = windowsOf(app.pid).filter((w) => w.title === QUESTION_TITLE);
      return shown.length ? shown : null;
    }, 15000, 'the install question');
    execFileSync('xdotool', ['windowfocus', '--sync', String(parseInt(box.id, 16))]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+y']);

    await waitUntil(() => !alive(app.pid), 30000, 'the old program to end');
    successor = await waitUntil(() => runningFrom(program)[0], 15000, 'a process from the new file');
    assert.deepEqual(argvOf(successor), [program, '--automation', '--updated']);
    assert.ok(fs.readFileSync(program).equals(fresh), 'the file holds the package\'s program');
    assert.equal(fs.statSync(program).mode & 0o777, 0o750, 'the mode is kept');
    assert.deepEqual(fs.readdirSync(folder).filter((name) => name.includes('.update-') && !name.endsWith('-lock')), [],
      'no temporary file is left');
    assert.deepEqual(requests.slice(0, 2), [
      { path: '/kivrana/latest.json', accept: 'application/json', agent: 'kivrana-updater/1.19.0' },
      { path: '/packages/kivrana.gz', accept: 'application/octet-stream', agent: 'kivrana-updater/1.19.0' },
    ]);
  } finally {
    if (successor) await endInstance(successor);
    await app.quit();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
