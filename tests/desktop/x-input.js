'use strict';
// Input as the X server delivers it to the app's window: pointer clicks on a
// page element and key presses through xdotool. Each press is waited for: the
// page counts the key releases it sees, so a test reads the page only once the
// keys have been handled (whatever they did).
const { execFileSync } = require('node:child_process');
const { waitUntil } = require('./webdriver');
const { windowsOf } = require('./x11');

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

const COUNT_KEYS = `
  if (window.__keyUps === undefined) {
    window.__keyUps = 0;
    window.addEventListener('keyup', () => { window.__keyUps += 1; }, true);
  }
  return window.__keyUps;`;

/** The app's main window (the largest shown one). */
function mainWindow(app) {
  const shown = windowsOf(app.pid);
  return shown.sort((a, b) => b.width * b.height - a.width * a.height)[0];
}

/** Gives the main window the keyboard focus (no window manager does it under Xvfb). */
async function focusWindow(app) {
  const win = await waitUntil(() => mainWindow(app), 15000, 'the main window');
  xdotool('windowfocus', '--sync', parseInt(win.id, 16));
  await app.execute(COUNT_KEYS);
}

/** The screen point at the middle of the element, or at offset x and/or y into it. */
async function screenPoint(app, selector, offset) {
  const box = await app.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };`, [selector]);
  if (!box.width || !box.height) throw new Error(`${selector} is not shown`);
  const win = mainWindow(app);
  const x = offset && offset.x !== undefined ? offset.x : box.width / 2;
  const y = offset && offset.y !== undefined ? offset.y : box.height / 2;
  return { x: Math.round(win.x + box.left + x), y: Math.round(win.y + box.top + y) };
}

/** Moves the pointer to the element (or a point in it) and clicks the left button. */
async function clickOn(app, selector, offset) {
  const p = await screenPoint(app, selector, offset);
  xdotool('mousemove', '--sync', p.x, p.y);
  xdotool('click', 1);
}

/** Moves the pointer to a point of the main window. */
function pointAt(app, x, y) {
  const win = mainWindow(app);
  xdotool('mousemove', '--sync', win.x + x, win.y + y);
}

/** Presses the keys (xdotool key names) one after another and waits until the page has seen them. */
async function pressKeys(app, ...keys) {
  const before = await app.execute(COUNT_KEYS);
  xdotool('key', '--clearmodifiers', ...keys);
  await waitUntil(async () => (await app.execute(COUNT_KEYS)) >= before + keys.length, 10000, `the keys ${keys.join(' ')}`);
}

/** Presses keys while a popup of the app (a menu) holds the keyboard: the page sees none of them. */
function pressInPopup(...keys) {
  xdotool('key', '--clearmodifiers', ...keys);
}

module.exports = { xdotool, mainWindow, focusWindow, clickOn, pointAt, pressKeys, pressInPopup, screenPoint };
