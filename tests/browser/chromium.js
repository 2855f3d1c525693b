'use strict';
// Opens the packed browser build in Debian's Chromium through playwright-core:
// the file is served from 127.0.0.1 on a free port, the browser runs headless
// with a fresh profile, and no request may leave this machine (host names do
// not resolve and every request off 127.0.0.1 is aborted).
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { ROOT, BROWSER_BUILD } = require('../page/harness');

const ARTIFACTS = path.join(ROOT, 'test-artifacts');
const CHROMIUM_FLAGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('bash', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

/** Serves one HTML file as / and /index.html on 127.0.0.1; resolves to {url, close}. */
function serveFile(file, headers = {}) {
  const body = fs.readFileSync(file);
  const server = http.createServer((req, res) => {
    const route = new URL(req.url, 'http://127.0.0.1').pathname;
    if (route === '/' || route === '/index.html') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store', ...headers });
      res.end(body);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/index.html`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

const isLocal = (url) => /^(?:https?:\/\/127\.0\.0\.1[:/]|data:|blob:|about:)/.test(url);

/**
 * Runs fn(page, info) against the browser build and always closes the browser
 * and server. info.offsite lists the requests that were aborted for leaving the machine.
 * @param {(page: import('playwright-core').Page, info: {url: string, offsite: string[], errors: Error[]}) => Promise<void>} fn
 * @param {{viewport?: {width: number, height: number}, file?: string, headers?: object, initScript?: Function,
 *   args?: string[], intercept?: boolean}} [options] args: further Chromium flags; intercept: false leaves
 *   requests to the network (host names still do not resolve), so CORS preflights reach their server
 */
const PAGE_ACTIONS = ['click', 'dblclick', 'fill', 'hover', 'selectOption', 'setInputFiles', 'dispatchEvent', 'press',
  'tap', 'check', 'uncheck'];
const KEYBOARD_ACTIONS = ['press', 'type', 'down', 'up', 'insertText'];
const MOUSE_ACTIONS = ['click', 'dblclick', 'down', 'up', 'move', 'wheel'];

/**
 * The page with every input action followed by the next animation frame, in which the page
 * redraws what the action changed; reads then see the screen as the user does.
 */
function withFrames(page) {
  const frame = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())))
    .catch(() => {}); // a navigation ends the frame's wait
  const framed = (target, actions, extra = {}) => new Proxy(target, {
    get(object, name) {
      if (Object.prototype.hasOwnProperty.call(extra, name)) return extra[name];
      const value = Reflect.get(object, name, object);
      if (typeof value !== 'function') return value;
      if (!actions.includes(name)) return value.bind(object);
      return async (...args) => {
        const result = await value.apply(object, args);
        await frame();
        return result;
      };
    },
  });
  return framed(page, PAGE_ACTIONS, {
    keyboard: framed(page.keyboard, KEYBOARD_ACTIONS),
    mouse: framed(page.mouse, MOUSE_ACTIONS),
  });
}

async function withBrowserBuild(fn, options = {}) {
  const file = options.file || BROWSER_BUILD;
  if (!fs.existsSync(file)) throw new Error(`no browser build at ${file} (build the kivrana_page target)`);
  const server = await serveFile(file, options.headers);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(),
      headless: true,
      args: [...CHROMIUM_FLAGS, ...(options.args || [])],
      viewport: options.viewport || { width: 1360, height: 900 },
      // A Japanese browser unless a test asks for another language.
      locale: options.locale || 'ja-JP',
    });
    const info = { url: server.url, offsite: [], errors: [] };
    if (options.intercept !== false) {
      await context.route('**/*', (route) => {
        const url = route.request().url();
        if (isLocal(url)) return route.continue();
        info.offsite.push(url);
        return route.abort();
      });
    }
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (err) => info.errors.push(err));
    if (options.initScript) await page.addInitScript(options.initScript);
    await page.goto(server.url, { waitUntil: 'load' });
    await fn(withFrames(page), info);
  } finally {
    if (context) await context.close().catch(() => {});
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

/**
 * The focus frames as centres in fractions of the shown image, with whether each is drawn in focus,
 * once the layout has held still for a frame (thumbnails arriving in the filmstrip resize the stage).
 */
function settledFrames(page) {
  return page.evaluate(async () => {
    const frameDone = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const imageBox = () => JSON.stringify(document.getElementById('mainImg').getBoundingClientRect());
    for (let tries = 0; tries < 50; tries++) {
      const before = imageBox();
      await frameDone();
      if (imageBox() === before) break;
    }
    const img = document.getElementById('mainImg').getBoundingClientRect();
    return {
      landscape: img.width > img.height,
      frames: [...document.querySelectorAll('#afLayer .af-point')].map((el) => {
        const r = el.getBoundingClientRect();
        return { x: (r.left + r.width / 2 - img.left) / img.width, y: (r.top + r.height / 2 - img.top) / img.height,
          focus: el.classList.contains('focus') };
      }),
    };
  });
}

module.exports = { ARTIFACTS, withBrowserBuild, serveFile, chromiumPath, settledFrames };
