'use strict';
// What the desktop benches measure beside the app: figures read off the X
// screen with no automation in the program measured (bench/screen_watch.cpp),
// a bare WebKitGTK window (bench/bare_window.cpp) in the compositing mode the
// app chooses on this display (bench/compositing_mode.cpp) and the decoder's
// own cost of a fit copy (bench/native_decode.cpp), built into the build's
// bench folder.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { BINARY, appEnv, makeDataDir } = require(path.join(__dirname, '..', 'tests', 'desktop', 'webdriver'));

const OUT = path.join(path.dirname(BINARY), 'bench');
const SCREEN_WATCH = path.join(OUT, 'screen_watch');
const BARE_WINDOW = path.join(OUT, 'bare_window');
const NATIVE_DECODE = path.join(OUT, 'native_decode');
const COMPOSITING_MODE = path.join(OUT, 'compositing_mode');
// The page's --bg (and the bare window's), matched closely.
const PAGE_BACKGROUND = { colour: '0f0f10', tolerance: 24 };

function pkgConfig(...names) {
  return execFileSync('pkg-config', ['--cflags', '--libs', ...names], { encoding: 'utf8' }).trim().split(/\s+/);
}

function buildTools() {
  fs.mkdirSync(OUT, { recursive: true });
  const build = (source, output, libs) => execFileSync('g++', ['-std=c++20', '-O2', '-o', output,
    path.join(__dirname, source), ...libs], { stdio: 'inherit' });
  build('screen_watch.cpp', SCREEN_WATCH, ['-lX11']);
  build('bare_window.cpp', BARE_WINDOW, pkgConfig('gtk+-3.0', 'webkit2gtk-4.1'));
  const src = path.join(__dirname, '..', 'src');
  const core = path.join(src, 'core');
  build('compositing_mode.cpp', COMPOSITING_MODE, [`-I${src}`, path.join(src, 'shell', 'compositing_policy.cpp'),
    path.join(core, 'gl_renderer.cpp'), ...pkgConfig('gtk+-3.0', 'webkit2gtk-4.1', 'epoxy')]);
  build('native_decode.cpp', NATIVE_DECODE, ['-DNDEBUG', `-I${path.join(__dirname, '..', 'src')}`,
    path.join(core, 'dct_scale.cpp'), path.join(core, 'jpeg_codec.cpp'), path.join(core, 'jpeg_decoder.cpp'),
    path.join(core, 'jpeg_scans.cpp'),
    ...pkgConfig('libturbojpeg', 'libjpeg')]);
}

// A private X server with a white root, so the dark page stands out from the
// background; the bench runs itself inside it and returns false, or returns
// true when it already runs inside.
function inOwnScreen(script, args) {
  if (process.env.KIVRANA_BENCH_SCREEN) return true;
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -wr', process.execPath, script, ...args],
    { stdio: 'inherit', env: { ...process.env, KIVRANA_BENCH_SCREEN: '1' } });
  return false;
}

/**
 * Runs a command with a data directory of its own until `fraction` of the
 * screen shows the colour, and ends it.
 * @param {{colour: string, tolerance: number}} look RRGGBB and the distance per channel
 * @returns {{changed: number, shown: number}} ms from the start to the first
 *   change of the screen and to the colour; shown is -1 on a timeout
 */
function watch(look, fraction, timeoutMs, command, args = []) {
  const home = makeDataDir();
  try {
    let out;
    try {
      out = execFileSync(SCREEN_WATCH, [look.colour, String(look.tolerance), String(fraction),
        String(timeoutMs), command, ...args],
        { encoding: 'utf8', env: appEnv(home), stdio: ['ignore', 'pipe', 'ignore'] });
    } catch (error) {
      out = String(error.stdout || '');
    }
    const m = /changed (-?\d+) shown (-?\d+)/.exec(out);
    return m ? { changed: Number(m[1]), shown: Number(m[2]) } : { changed: -1, shown: -1 };
  } finally {
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

/** The decoder's median ms for a fit copy of the file at the width. */
function nativeDecodeMs(file, width) {
  return Number(execFileSync(NATIVE_DECODE, [file, String(width)], { encoding: 'utf8' }));
}

/** Fit copies of the file at the width per second, `threads` decoding at once. */
function nativeDecodeRate(file, width, threads) {
  return Number(execFileSync(NATIVE_DECODE, [file, String(width), String(threads)], { encoding: 'utf8' }));
}

/**
 * The bare window's arguments for the app's compositing mode on this display
 * (asked once), so app and bare window are compared like for like.
 */
let appMode = null;
function bareWindowArgs(...rest) {
  if (appMode === null) appMode = execFileSync(COMPOSITING_MODE, { encoding: 'utf8' }).trim();
  return [...(appMode === 'off' ? ['--no-compositing'] : []), ...rest];
}

/** "compositing off" or "default compositing": the mode the app and its bare peer run in. */
function compositingNote() {
  bareWindowArgs();
  return appMode === 'off' ? 'compositing off' : 'default compositing';
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

function loadNote() {
  return `load average ${require('node:os').loadavg().map((l) => l.toFixed(1)).join(' ')}`;
}

module.exports = {
  buildTools, inOwnScreen, watch, nativeDecodeMs, nativeDecodeRate, bareWindowArgs, compositingNote, median, loadNote,
  BARE_WINDOW, PAGE_BACKGROUND,
};
