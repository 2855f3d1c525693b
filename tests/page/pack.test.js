'use strict';
// The page bundle (one flat scope of every module) and the packed browser
// build: its one inline script parses and starts the page over the fakes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { BROWSER_BUILD, PAGE_DIR, bundlePage, pageMarkup } = require('./harness');
const { documentFromHtml, makeGlobals } = require('./fakes');

const built = fs.existsSync(BROWSER_BUILD);
const skip = built ? false : `no browser build at ${BROWSER_BUILD} (build the kivrana_page target)`;

function readBuild() {
  const html = fs.readFileSync(BROWSER_BUILD, 'utf8');
  const scripts = [...html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/gi)];
  return { html, scripts };
}

test('the build holds one script, the last element of the body, ending in the one start call', { skip }, () => {
  const { html, scripts } = readBuild();
  assert.equal(scripts.length, 1);
  assert.match(html, /<\/script>\s*<\/body>/);
  const code = scripts[0][1];
  assert.equal(code.match(/\bstartPage\(\);/g).length, 1);
  assert.match(code, /startPage\(\);\s*\}\)\(\);\s*$/);
  assert.doesNotThrow(() => new vm.Script(code, { filename: 'index.html' }));
});

test('the page starts over the fakes and writes its start entry', { skip }, () => {
  const { html, scripts } = readBuild();
  const { fakes, globals } = makeGlobals({ document: documentFromHtml(html) });
  const context = vm.createContext({ console, ...globals });
  vm.runInContext(scripts[0][1], context, { filename: 'index.html' });
  const saved = JSON.parse(fakes.localStorage.getItem('kv_oplog_v1'));
  assert.deepEqual(saved, { entries: ['[2026-03-02 09:05:03] アプリ起動（version 1.19）'], errors: [] });
  assert.equal(typeof fakes.window.onerror, 'function');
  assert.equal(fakes.window.listeners.unhandledrejection.length, 1);
  assert.equal(context.startPage, undefined, 'page names stay inside the one scope');
});

/** Every module file under page/js, relative to the repository (the form the bundle's file comments take). */
function moduleFiles(dir = path.join(PAGE_DIR, 'js')) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return moduleFiles(full);
    return entry.name.endsWith('.js') ? [path.relative(path.dirname(PAGE_DIR), full).split(path.sep).join('/')] : [];
  });
}

test('the bundle is one flat scope: every module once, no module wrappers, names kept, about the sources\' size', () => {
  const bundle = bundlePage(['main']);
  const files = moduleFiles();
  const sourceBytes = files.reduce((sum, rel) => sum + fs.statSync(path.join(PAGE_DIR, '..', rel)).size, 0);
  for (const rel of files) {
    assert.equal(bundle.split('\n').filter((line) => line === `// ${rel}`).length, 1, `${rel} is in the bundle once`);
  }
  // esbuild's lazy wrappers and run-time module helpers
  for (const helper of ['__esm(', '__commonJS(', '__export(', '__toESM(', '__require', 'import(', 'require(']) {
    assert.ok(!bundle.includes(helper), `no ${helper}`);
  }
  assert.doesNotMatch(bundle, /^\s*(import|export)\b/m, 'no module syntax is left');
  // Tests reach top-level names by name: a collision would rename one of them.
  for (const rel of files) {
    const text = fs.readFileSync(path.join(PAGE_DIR, '..', rel), 'utf8');
    for (const [, name] of text.matchAll(/^(?:export )?(?:async )?function (\w+)\(/gm)) {
      assert.match(bundle, new RegExp(`^(async )?function ${name}\\(`, 'm'), `${name} of ${rel} keeps its name`);
    }
  }
  // Comments go, code stays: well over half of the sources and never more than them.
  const ratio = bundle.length / sourceBytes;
  assert.ok(ratio > 0.6 && ratio < 1, `bundle ${bundle.length} bytes for ${sourceBytes} bytes of modules`);
  assert.doesNotThrow(() => new vm.Script(`(() => {\n"use strict";\n${bundle}})();`));
});

/** The build's values file (NAME=value lines), as the packer read it. */
function buildValues() {
  const text = fs.readFileSync(path.join(path.dirname(BROWSER_BUILD), 'page-values.txt'), 'utf8');
  return new Map(text.split('\n').filter(Boolean).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
}

test('the build\'s script is that bundle in one strict scope, and nothing is loaded from outside', { skip }, () => {
  const { html, scripts } = readBuild();
  const values = buildValues();
  const bundle = bundlePage(['main']).replace(/@(KIVRANA_[A-Z0-9_]+)@/g, (_, name) => values.get(name));
  // compared without a diff: the script holds the feedback token
  assert.ok(scripts[0][1] === `\n(() => {\n"use strict";\n${bundle}})();\n`, 'the script is the bundle with the build values');
  assert.doesNotMatch(scripts[0][1], /@KIVRANA_/, 'every named value is written');
  assert.doesNotMatch(html, /<script\b[^>]*\bsrc\s*=/i);
  assert.doesNotMatch(html, /page-(script|style) -->/, 'both markers are replaced');
  const sheets = [...html.matchAll(/<link\b[^>]*rel="stylesheet"[^>]*>/gi)].map((m) => m[0]);
  assert.equal(sheets.length, 1);
  assert.match(sheets[0], /id="webFonts"/, 'the optional web fonts are the one outside stylesheet');
  assert.equal(html.match(/<style>/g).length, 1);
});

const PACKER = path.join(path.dirname(BROWSER_BUILD), '..', 'tools', 'kivrana-pack');

/**
 * Runs the packer over a small page in a temporary folder: a bundle, a values file and the page's files
 * (name → text; by default a document with only the two markers, one stylesheet and its index);
 * {status, stderr, html}.
 */
function pack(bundle, values, page = {}) {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'kivrana-pack-'));
  try {
    const files = {
      'index.html': '<!-- page-style --><!-- page-script -->', 'css/index.css': '@import "a.css";\n', 'css/a.css': 'p {}',
      ...page, 'bundle.js': bundle, 'values.txt': values,
    };
    for (const [name, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.writeFileSync(path.join(dir, name), text);
    }
    const at = (name) => path.join(dir, name);
    const args = [at('index.html'), at('bundle.js'), at('values.txt'), at('out.html'), at('out.cpp'), at('css/index.css')];
    const run = require('node:child_process').spawnSync(PACKER, args, { encoding: 'utf8' });
    const html = run.status === 0 ? fs.readFileSync(at('out.html'), 'utf8') : '';
    return { status: run.status, stderr: run.stderr, html };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const packerSkip = fs.existsSync(PACKER) ? false : `no packer at ${PACKER}`;

test('the packer writes each named value into the bundle, every time it is named', { skip: packerSkip }, () => {
  const { status, html } = pack('const a = "https://@KIVRANA_A@/x", b = "@KIVRANA_B@", c = "@KIVRANA_A@";\n',
    'KIVRANA_A=127.0.0.1:8443\n\nKIVRANA_B=\n');
  assert.equal(status, 0);
  assert.match(html, /const a = "https:\/\/127\.0\.0\.1:8443\/x", b = "", c = "127\.0\.0\.1:8443";/);
});

test('the packer fails on a name without a value, a value never named, a bad line or a value unfit for a script', { skip: packerSkip }, () => {
  const cases = [
    ['"@KIVRANA_A@ @KIVRANA_C@"', 'KIVRANA_A=x\n', /the page names KIVRANA_C, which has no value/],
    ['"@KIVRANA_A@"', 'KIVRANA_A=x\nKIVRANA_B=y\n', /the value KIVRANA_B is not named in the page/],
    ['"@KIVRANA_A@"', 'KIVRANA_A=x\nKIVRANA_A=y\n', /KIVRANA_A is given twice/],
    ['"@KIVRANA_A@"', 'KIVRANA_A=a"b\n', /not NAME=value/],
    ['"@KIVRANA_A@"', 'KIVRANA_A=a b\n', /not NAME=value/],
    ['"@KIVRANA_A@"', 'lower=x\n', /not NAME=value/],
  ];
  for (const [bundle, values, message] of cases) {
    const { status, stderr } = pack(bundle, values);
    assert.equal(status, 1, values);
    assert.match(stderr, message, values);
    assert.doesNotMatch(stderr, /a"b|a b/, 'a refused value is not shown');
  }
});

const TWO_PARTS = {
  'index.html': '<body>\n<!-- page-part js/b/two.html -->\n<!-- page-part js/a/one.html -->\n<!-- page-style --><!-- page-script -->',
  'js/a/one.html': '<div id="one"></div>\n',
  'js/b/two.html': '<div id="two">\n</div>\n',
};

test('the packer places each part at its marker less its last line break, and the sheets in the index\'s order', { skip: packerSkip }, () => {
  const { status, stderr, html } = pack('', '', {
    ...TWO_PARTS,
    'css/index.css': '/* the cascade */\n@import "z.css";\n\n  @import "a.css";\n', 'css/z.css': 'z {}\n', 'css/a.css': 'a {}',
  });
  assert.equal(status, 0, stderr);
  assert.ok(html.startsWith('<body>\n<div id="two">\n</div>\n<div id="one"></div>\n<style>\nz {}\na {}\n</style><script>'), html);
});

test('the packer fails on a part missing, placed twice, nested or placed nowhere, and on a sheet the index misses', { skip: packerSkip }, () => {
  const doc = (markers) => ({ 'index.html': `${markers}<!-- page-style --><!-- page-script -->` });
  const cases = [
    [doc('<!-- page-part js/a/gone.html -->'), /missing part js\/a\/gone\.html/],
    [{ ...TWO_PARTS, ...doc('<!-- page-part js/a/one.html --><!-- page-part js/b/two.html --><!-- page-part js/a/one.html -->') },
      /js\/a\/one\.html is placed twice/],
    [{ ...TWO_PARTS, 'js/b/two.html': '<div><!-- page-script --></div>' }, /js\/b\/two\.html holds a page marker/],
    [{ ...TWO_PARTS, 'js/a/stray.html': '<div id="stray"></div>' }, /js\/a\/stray\.html is placed nowhere/],
    [doc('<!-- page-part ../secret.html -->'), /a page-part marker does not name a part/],
    [{ 'css/index.css': '@import url(a.css);\n' }, /index\.css: a line is not @import/],
    [{ 'css/index.css': '@import "a.css";\n@import "a.css";\n' }, /index\.css imports a\.css twice/],
    [{ 'css/b.css': 'b {}' }, /b\.css is a stylesheet that index\.css does not import/],
    [{ 'css/index.css': '@import "a.css";\n@import "gone.css";\n' }, /missing stylesheet .*gone\.css/],
    [{ 'css/index.css': '/* open\n@import "a.css";\n' }, /index\.css has a comment without its end/],
  ];
  for (const [page, message] of cases) {
    const { status, stderr } = pack('', '', page);
    assert.equal(status, 1, String(message));
    assert.match(stderr, message);
  }
});

test('the build is page/index.html with its parts placed, the sheets in the order of css/index.css and the bundle', { skip }, () => {
  const { html } = readBuild();
  const [style] = html.match(/<style>\n[\s\S]*?<\/style>/);
  const markup = html.replace(style, '<!-- page-style -->').replace(/<script>\n[\s\S]*<\/script>/, '<!-- page-script -->');
  assert.equal(markup, pageMarkup());
  const cssDir = path.join(PAGE_DIR, 'css');
  const sheets = [...fs.readFileSync(path.join(cssDir, 'index.css'), 'utf8').matchAll(/^@import "([^"]+)";$/gm)].map((m) => m[1]);
  assert.equal(sheets.length, fs.readdirSync(cssDir).filter((name) => name.endsWith('.css')).length - 1);
  assert.ok(style === `<style>\n${sheets.map((name) => fs.readFileSync(path.join(cssDir, name), 'utf8')).join('')}</style>`,
    'the style element is the sheets joined in the index\'s order');
  // the body's order: the layout, the five dialogs, the toast
  const order = ['layout', 'bulkModal', 'delModal', 'feedbackModal', 'settingsModal', 'changelogModal', 'toast'];
  const at = order.map((id) => markup.indexOf(` id="${id}"`));
  assert.ok(at.every((pos, i) => pos > 0 && (i === 0 || pos > at[i - 1])), `${order.join(', ')} in this order`);
});
