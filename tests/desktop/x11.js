'use strict';
// What the X server knows of a process's top-level windows: title, size,
// size hints, whether the window asks for a frame and whether it has an icon.
const { execFileSync } = require('node:child_process');

const { spawn } = require('node:child_process');

/**
 * The shown top-level windows of a process.
 * @param {number} pid
 * @param {string} [display] an X display other than $DISPLAY
 */
function windowsOf(pid, display = process.env.DISPLAY) {
  const options = { encoding: 'utf8', env: { ...process.env, DISPLAY: display } };
  const xprop = (...args) => execFileSync('xprop', args, options);
  const tree = execFileSync('xwininfo', ['-root', '-children'], options);
  const windows = [];
  for (const line of tree.split('\n')) {
    const m = /^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(line);
    if (!m) continue;
    const [, id, title, width, height, x, y] = m;
    let props;
    try {
      props = xprop('-id', id, '_NET_WM_PID', 'WM_NORMAL_HINTS', '_MOTIF_WM_HINTS');
      if (!new RegExp(`_NET_WM_PID\\(CARDINAL\\) = ${pid}\\b`).test(props)) continue;
      // GDK's hidden leader window shares the pid; only shown windows count.
      if (!/Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', id], options))) continue;
    } catch {
      continue;  // gone meanwhile
    }
    const min = /program specified minimum size: (\d+) by (\d+)/.exec(props);
    // Motif hints: flags, functions, decorations, ...; decorations 0 with the decorations flag means no frame.
    const motif = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = ([\dx, a-f]+)/.exec(props);
    const hints = motif ? motif[1].split(',').map((v) => Number(v.trim())) : null;
    const frameless = Boolean(hints && (hints[0] & 2) && hints[2] === 0);
    const icon = /_NET_WM_ICON\(CARDINAL\) =/.test(xprop('-id', id, '-len', '16', '_NET_WM_ICON'));
    windows.push({
      id,
      title,
      x: Number(x),
      y: Number(y),
      width: Number(width),
      height: Number(height),
      minWidth: min ? Number(min[1]) : null,
      minHeight: min ? Number(min[2]) : null,
      frameless,
      icon,
    });
  }
  return windows;
}

// A private X server with one screen of the given size, e.g. '1366x768'.
async function startXServer(size) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return {
    display: `:${number}`,
    stop: () => new Promise((resolve) => {
      server.once('exit', resolve);
      server.kill('SIGTERM');
    }),
  };
}

module.exports = { windowsOf, startXServer };
