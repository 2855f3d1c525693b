'use strict';
// The opener through the real host: addresses and the page's new-window links
// reach the system's default handler, here a recorder standing in for the
// browser, as far as the address scope allows.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitUntil, sleep } = require('./webdriver');

const TIMEOUT = { timeout: 90000 };
// A desktop where every web, mail and telephone address opens with a script
// that appends it to a file.
function recordingDesktop() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-opener-'));
  const data = path.join(root, 'data');
  const config = path.join(root, 'config');
  fs.mkdirSync(path.join(data, 'applications'), { recursive: true });
  fs.mkdirSync(config);
  fs.symlinkSync('/usr/share/glib-2.0', path.join(data, 'glib-2.0'));  // the settings schemas GTK needs
  const opened = path.join(root, 'opened');
  const recorder = path.join(root, 'recorder.sh');
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const types = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'x-scheme-handler/tel'];
  fs.writeFileSync(path.join(data, 'applications', 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=${types.join(';')};\n`);
  fs.writeFileSync(path.join(config, 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=recorder.desktop`).join('\n')}\n`);
  return {
    root,
    env: { XDG_DATA_DIRS: data, XDG_CONFIG_DIRS: config, XDG_CONFIG_HOME: config },
    opened: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
  };
}

async function withRecorder(body) {
  const desktop = recordingDesktop();
  const app = await startApp({ env: desktop.env });
  try {
    await body(app, desktop);
  } finally {
    await app.quit();
    fs.rmSync(desktop.root, { recursive: true, force: true });
  }
}

const openUrl = (app, url) => app.execute(
  'return __HOST__.opener.openUrl(arguments[0]).then(() => "opened", (e) => e.message);', [url]);

test('openUrl hands web addresses to the default handler and refuses every other kind', TIMEOUT, () =>
  withRecorder(async (app, desktop) => {
    assert.equal(await openUrl(app, 'https://example.com/a?b=c#d'), 'opened');
    // No shell sees the address: its characters arrive as they stand.
    assert.equal(await openUrl(app, "http://example.com/'$(id)'&x=1;"), 'opened');
    for (const url of ['mailto:someone@example.com', 'tel:+123', 'file:///etc/passwd', 'javascript:alert(1)',
      'https://example.com/a\nb', 'https://exa mple.com/']) {
      assert.match(await openUrl(app, url), /not allowed/, url);
    }
    await waitUntil(() => desktop.opened().length === 2, 5000, 'the two addresses');
    await sleep(500);
    assert.deepEqual(desktop.opened().sort(), ["http://example.com/'$(id)'&x=1;", 'https://example.com/a?b=c#d']);
  }));

test('a click on a new-window link, or with Ctrl held, goes to the opener; the page itself stays', TIMEOUT, () =>
  withRecorder(async (app, desktop) => {
    await app.execute(`
      for (const [id, href, target] of [['blank', 'https://example.com/blank', '_blank'],
          ['mail', 'mailto:someone@example.com', '_blank'], ['same', 'https://example.com/same', '']]) {
        const a = document.createElement('a');
        Object.assign(a, { id, href, target, textContent: id });
        a.style.cssText = 'position:fixed;left:10px;top:' + (10 + document.links.length * 40) + 'px;z-index:99999;font-size:30px';
        document.body.append(a);
      }`);
    const click = async (id) => {
      const element = await app.command('POST', '/element', { using: 'css selector', value: `#${id}` });
      await app.command('POST', `/element/${Object.values(element)[0]}/click`, {});
    };
    // A click on a same-window link with Ctrl held.
    const ctrlClick = async (id) => {
      const element = Object.values(await app.command('POST', '/element', { using: 'css selector', value: `#${id}` }))[0];
      const origin = { 'element-6066-11e4-a52e-4f735466cecf': element };
      await app.command('POST', '/actions', { actions: [
        { type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'pause' }, { type: 'pause' },
          { type: 'keyUp', value: '\uE009' }] },
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', origin, x: 0, y: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
          { type: 'pause' }] },
      ] });
      await app.command('DELETE', '/actions');
    };
    for (const id of ['mail', 'same', 'blank']) await click(id);
    await waitUntil(() => desktop.opened().length > 0, 5000, 'the link to open');
    await ctrlClick('same');
    await waitUntil(() => desktop.opened().length > 1, 5000, 'the Ctrl-clicked link to open');
    await sleep(500);
    assert.deepEqual(desktop.opened(), ['https://example.com/blank', 'https://example.com/same']);
    assert.equal(await app.url(), 'kivrana://localhost/index.html');
  }));
