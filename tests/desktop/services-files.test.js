'use strict';
// The page's own commands and the file service, through the real host: the
// launch photo's folder is the one folder the file service may touch.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { withApp } = require('./webdriver');

const TIMEOUT = { timeout: 90000 };

// Runs a host call in the page (H is __HOST__): {value} when it resolves
// (bytes as a plain array), {error} with the message when it rejects.
const hostCall = (app, code) => app.execute(`
  const H = __HOST__;
  return (async () => (${code}))().then(
    (value) => ({ value: value instanceof Uint8Array ? { bytes: Array.from(value) } : value === undefined ? null : value }),
    (error) => ({ error: String(error && error.message) }));`);

// FNV-1a over bytes, run here and, as its source text, in the page.
function fnv(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
  return h;
}

function photoFolder() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-services-'));
  const dir = path.join(root, 'Shoot');
  fs.mkdirSync(dir);
  return { root, dir };
}

test('own commands: no launch photo gives null, memory is a positive whole number, other names are refused', TIMEOUT, () =>
  withApp({}, async (app) => {
    assert.deepEqual(await hostCall(app, "H.core.invoke('get_launch_file')"), { value: null });
    const memory = await hostCall(app, "H.core.invoke('total_memory_mb')");
    assert.ok(Number.isInteger(memory.value) && memory.value > 0, JSON.stringify(memory));
    assert.equal(memory.value, Math.floor(os.totalmem() / 1048576));
    for (const name of ['Get_launch_file', 'get_launch_files']) {
      assert.deepEqual(await hostCall(app, `H.core.invoke('${name}')`), { error: `unknown command: ${name}` });
    }
  }));

test('a launch photo\'s path comes back exactly as given, on every call', TIMEOUT, () => {
  const { root, dir } = photoFolder();
  const photo = path.join(dir, 'IMG_0001.JPG');
  fs.writeFileSync(photo, 'not really a photo');
  return withApp({ args: [photo] }, async (app) => {
    for (let i = 0; i < 2; i += 1)
      assert.deepEqual(await hostCall(app, "H.core.invoke('get_launch_file')"), { value: photo });
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});

// A build without an update key has no update service: no member, no operations.
test('the service members sit on __HOST__ in their order, after the framework\'s own', TIMEOUT, () =>
  withApp({}, async (app) => {
    const keys = await app.execute('return Object.keys(__HOST__)');
    assert.deepEqual(keys, ['core', 'event', 'app', 'dpi', 'window', '__emit', 'dialog', 'fs', 'image', 'metadata', 'opener', 'process']);
    assert.deepEqual(await hostCall(app, 'H.app.getVersion()'), { value: '1.19.0' });
    assert.deepEqual(await hostCall(app, 'H.app.getName()'), { value: 'Kivrana' });
    assert.deepEqual(await hostCall(app, "H.core.invoke('app.getVersion')"), { value: '1.19.0' });
    assert.match((await hostCall(app, "H.core.invoke('updater.check')")).error, /updater\.check is not available/);
  }));

test('files round trip in the launch photo\'s folder: listing, bytes whole and in ranges, text, folders, copies, removal', TIMEOUT, () => {
  const { root, dir } = photoFolder();
  const bytes = Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 7 + (i >> 8)) & 0xff));
  fs.writeFileSync(path.join(dir, 'A.JPG'), bytes);
  fs.writeFileSync(path.join(dir, 'empty.raw'), '');
  fs.mkdirSync(path.join(dir, 'sub'));
  const when = new Date('2024-05-06T07:08:09.250Z');
  fs.utimesSync(path.join(dir, 'A.JPG'), when, when);
  const q = (p) => JSON.stringify(p);
  const at = (name) => q(path.join(dir, name));
  return withApp({ args: [path.join(dir, 'A.JPG')] }, async (app) => {
    const listing = (await hostCall(app, `H.fs.readDir(${q(dir)})`)).value;
    listing.sort((a, b) => a.name.localeCompare(b.name));
    assert.deepEqual(listing, [
      { name: 'A.JPG', isDirectory: false, isFile: true, size: bytes.length, mtime: when.getTime() },
      { name: 'empty.raw', isDirectory: false, isFile: true, size: 0, mtime: listing[1].mtime },
      { name: 'sub', isDirectory: true, isFile: false, mtime: listing[2].mtime },
    ]);

    // Bytes arrive as a Uint8Array, exact, whole and in ranges (short at the end).
    const kind = await app.execute(`return __HOST__.fs.readFile(${at('A.JPG')}).then((b) => b.constructor.name + ':' + b.length)`);
    assert.equal(kind, `Uint8Array:${bytes.length}`);
    assert.deepEqual((await hostCall(app, `H.fs.readFile(${at('A.JPG')})`)).value.bytes, Array.from(bytes));
    for (const [offset, length, expected] of [
      [0, 16, bytes.subarray(0, 16)],
      [65530, 100, bytes.subarray(65530, 65630)],
      [bytes.length - 40, 100, bytes.subarray(bytes.length - 40)],
      [bytes.length + 5, 10, Buffer.alloc(0)],
    ]) {
      const got = await hostCall(app, `H.fs.readFile(${at('A.JPG')}, { offset: ${offset}, length: ${length} })`);
      assert.deepEqual(got.value.bytes, Array.from(expected), `offset ${offset}`);
    }
    assert.deepEqual(await hostCall(app, `H.fs.readFile(${at('empty.raw')})`), { value: { bytes: [] } });

    // Long ranges travel as several at once and come back joined, exact.
    const big = crypto.randomBytes(10 * 1048576 + 123);
    fs.writeFileSync(path.join(dir, 'big.raw'), big);
    for (const [offset, length] of [[5, 9 * 1048576], [1000, 20 * 1048576], [0, big.length]]) {
      const got = await app.execute(`return __HOST__.fs.readFile(arguments[0], { offset: arguments[1], length: arguments[2] })
        .then((b) => [b.constructor.name, b.length, (${fnv})(b)])`,
      [path.join(dir, 'big.raw'), offset, length]);
      const expected = big.subarray(offset, offset + length);
      assert.deepEqual(got, ['Uint8Array', expected.length, fnv(expected)], `offset ${offset}, length ${length}`);
    }

    // Text files: UTF-8 both ways, replaced whole; exists; folders with parents.
    const text = 'お気に入り\nIMG_0001\n"quoted" \\ tab\t';
    assert.deepEqual(await hostCall(app, `H.fs.writeTextFile(${at('list.txt')}, ${q(text)})`), { value: null });
    assert.equal(fs.readFileSync(path.join(dir, 'list.txt'), 'utf8'), text);
    assert.deepEqual(await hostCall(app, `H.fs.readTextFile(${at('list.txt')})`), { value: text });
    assert.deepEqual(await hostCall(app, `H.fs.writeTextFile(${at('list.txt')}, 'short')`), { value: null });
    assert.equal(fs.readFileSync(path.join(dir, 'list.txt'), 'utf8'), 'short');
    assert.match((await hostCall(app, `H.fs.writeTextFile(${at('list.txt')}, 'a\\0b')`)).error, /NUL/);
    assert.equal(fs.readFileSync(path.join(dir, 'list.txt'), 'utf8'), 'short');
    fs.writeFileSync(path.join(dir, 'nul.txt'), 'a\0b');
    assert.deepEqual(await hostCall(app, `H.fs.readTextFile(${at('nul.txt')})`), { value: 'a\0b' });
    assert.deepEqual(await hostCall(app, `H.fs.exists(${at('list.txt')})`), { value: true });
    assert.deepEqual(await hostCall(app, `H.fs.exists(${at('gone.txt')})`), { value: false });
    assert.deepEqual(await hostCall(app, `H.fs.mkdir(${at('セレクト/deep')}, { recursive: true })`), { value: null });
    assert.ok(fs.statSync(path.join(dir, 'セレクト', 'deep')).isDirectory());

    // Copies replace a file of the same name, never a file onto itself.
    fs.writeFileSync(path.join(dir, 'セレクト', 'A.JPG'), 'old');
    assert.deepEqual(await hostCall(app, `H.fs.copyFile(${at('A.JPG')}, ${at('セレクト/A.JPG')})`), { value: null });
    assert.deepEqual(fs.readFileSync(path.join(dir, 'セレクト', 'A.JPG')), bytes);
    assert.ok((await hostCall(app, `H.fs.copyFile(${at('A.JPG')}, ${at('sub/../A.JPG')})`)).error);
    assert.deepEqual(fs.readFileSync(path.join(dir, 'A.JPG')), bytes);

    assert.deepEqual(await hostCall(app, `H.fs.remove(${at('セレクト/A.JPG')})`), { value: null });
    assert.equal(fs.existsSync(path.join(dir, 'セレクト', 'A.JPG')), false);
    assert.match((await hostCall(app, `H.fs.remove(${at('セレクト/A.JPG')})`)).error, /no such file/);
    assert.match((await hostCall(app, `H.fs.readTextFile(${at('gone.txt')})`)).error, /no such file/);
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});

test('refused calls reject with a message naming what was refused', TIMEOUT, () => {
  const { root, dir } = photoFolder();
  fs.writeFileSync(path.join(dir, 'A.JPG'), 'x');
  fs.writeFileSync(path.join(root, 'outside.txt'), 'secret');
  fs.symlinkSync(path.join(root, 'outside.txt'), path.join(dir, 'link.txt'));
  execFileSync('mkfifo', [path.join(dir, 'kivrana-favorites.txt')]);
  const q = (p) => JSON.stringify(p);
  // No application handles any address here, so an allowed one fails only at the system's launcher.
  const noHandlers = path.join(root, 'no-handlers');
  fs.mkdirSync(noHandlers);
  fs.symlinkSync('/usr/share/glib-2.0', path.join(noHandlers, 'glib-2.0'));  // the settings schemas GTK needs
  const env = { XDG_DATA_DIRS: noHandlers, XDG_CONFIG_DIRS: noHandlers, XDG_CONFIG_HOME: noHandlers };
  return withApp({ args: [path.join(dir, 'A.JPG')], env }, async (app) => {
    assert.match((await hostCall(app, "H.opener.openUrl('https://example.com/kivrana')")).error, /^cannot open the address/);
    const refusals = [
      // operations outside the permission set, or of no service at all
      ["H.core.invoke('fs.rename', { path: '/tmp/a' })", /not allowed: fs\.rename/],
      ["H.core.invoke('dialog.save', {})", /not allowed: dialog\.save/],
      ["H.core.invoke('process.exit', {})", /not allowed: process\.exit/],
      ["H.core.invoke('shell.open', {})", /unknown command: shell\.open/],
      // paths outside the opened folder
      [`H.fs.readTextFile(${q(path.join(root, 'outside.txt'))})`, /outside the opened folders/],
      [`H.fs.readTextFile(${q(path.join(dir, '..', 'outside.txt'))})`, /outside the opened folders/],
      [`H.fs.readTextFile(${q(path.join(dir, 'link.txt'))})`, /outside the opened folders/],
      ["H.fs.readDir('Shoot')", /not an absolute path/],
      ["H.fs.readDir('/')", /outside the opened folders/],
      [`H.fs.writeTextFile(${q(path.join(root, 'new.txt'))}, 'x')`, /outside the opened folders/],
      [`H.fs.copyFile(${q(path.join(dir, 'A.JPG'))}, ${q(path.join(root, 'A.JPG'))})`, /outside the opened folders/],
      [`H.fs.readFile(${q(path.join(dir, 'A.JPG'))}, { offset: -1, length: 2 })`, /offset/],
      // special files answer at once; reads stay under the caller's cap
      [`H.fs.readTextFile(${q(path.join(dir, 'kivrana-favorites.txt'))})`, /not a regular file/],
      [`H.fs.readFile(${q(path.join(dir, 'kivrana-favorites.txt'))})`, /not a regular file/],
      [`H.fs.readTextFile(${q(path.join(dir, 'A.JPG'))}, { maxBytes: 0 })`, /too large/],
      [`H.fs.readFile(${q(path.join(dir, 'A.JPG'))}, { maxBytes: 0 })`, /too large/],
      ["H.core.invoke('fs.readDir', { path: 7 })", /path is missing/],
      // addresses the opener may not open
      ["H.opener.openUrl('file:///etc/passwd')", /not allowed/],
      ["H.opener.openUrl('mailto:someone@example.com')", /not allowed/],
      ["H.opener.openUrl('javascript:alert(1)')", /not allowed/],
      ["H.opener.openUrl('https://example.com/a b')", /not allowed/],
    ];
    for (const [code, message] of refusals) {
      const got = await hostCall(app, code);
      assert.match(String(got.error), message, code);
    }
    assert.equal(fs.existsSync(path.join(root, 'new.txt')), false);
    assert.equal(fs.existsSync(path.join(root, 'A.JPG')), false);
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});

test('a NUL or a lone surrogate in any argument is refused before any check, and nothing is touched', TIMEOUT, () => {
  const { root, dir } = photoFolder();
  fs.writeFileSync(path.join(dir, 'keep.jpg'), 'photo');
  return withApp({ args: [path.join(dir, 'keep.jpg')] }, async (app) => {
    const calls = [
      // [command, arguments as page source, refusal]; core.invoke passes them on as they are
      ['fs.remove', `{ path: D + '/keep.jpg\\u0000.bak' }`, /NUL character/],
      ['fs.writeTextFile', `{ path: D + '/list.txt', text: 'abc\\u0000def' }`, /NUL character/],
      ['fs.writeTextFile', `{ path: D + '/\\ud800.txt', text: 'x' }`, /not valid Unicode/],
      ['fs.mkdir', `{ path: D + '/\\udc00' }`, /not valid Unicode|not JSON/],
      ['image.render', `{ path: D + '/keep.jpg\\u0000', width: 10 }`, /NUL character/],
    ];
    for (const [command, args, refusal] of calls) {
      const got = await app.execute(`const D = arguments[0];
        return __HOST__.core.invoke(${JSON.stringify(command)}, ${args}).then(() => ({ resolved: true }),
          (error) => ({ message: error.message, code: error.code }));`, [dir]);
      assert.match(String(got.message), refusal, `${command} ${args}`);
      assert.equal(got.code, 'bad_request', `${command} ${args}`);
    }
    assert.deepEqual(fs.readdirSync(dir), ['keep.jpg']);
    assert.equal(fs.readFileSync(path.join(dir, 'keep.jpg'), 'utf8'), 'photo');
  }).finally(() => fs.rmSync(root, { recursive: true, force: true }));
});
