'use strict';
// Bundles chosen page modules the way the build does (esbuild, one flat scope),
// runs the bundle in a vm context and hands back accessors into that scope:
// module('folder/name') is that module's exports (live, read-only), as an importer sees them;
// get('name') reads any top-level name, run('code') evaluates code there;
// setting('name') reads a saved setting from the page's settings store.
// pageMarkup() is the page's document with its parts placed as the packer places them.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const { makeGlobals } = require('./fakes');

const ROOT = path.join(__dirname, '..', '..');
const PAGE_DIR = path.join(ROOT, 'page');
// The packed browser build: ${KIVRANA_BUILD_DIR:-build}/page/index.html, relative to the repository.
const BROWSER_BUILD = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'page', 'index.html');
// Every module of the page, without the entry's start call.
const WHOLE_PAGE = ['start'];
// The build's bundler options (tools/CMakeLists.txt); the pack test holds the two to the same output.
const BUNDLE_FLAGS = ['--bundle', '--format=esm', '--charset=utf8', '--tree-shaking=false', '--log-level=warning'];

// A part's marker in page/index.html, as tools/pack_page.cpp reads it.
const PART_MARKER = /<!-- page-part (js\/[a-z0-9/_-]+\.html) -->/g;

/**
 * page/index.html with each part marker replaced by its part less the part's last line break
 * (the packer's join; the pack test holds the two to the same document). The style and script
 * markers stay.
 * @returns {string}
 */
function pageMarkup() {
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
  return html.replace(PART_MARKER, (_, name) => fs.readFileSync(path.join(PAGE_DIR, name), 'utf8').replace(/\n$/, ''));
}

const bundles = new Map();

const IMPORT_FROM = /\bfrom '(\.\.?\/[^']+)\.js'/g;

/**
 * The given page modules and every module they import, directly or not.
 * @param {string[]} modules names relative to page/js, without ".js"
 * @returns {string[]}
 */
function reachedModules(modules) {
  const reached = new Set();
  const visit = (name) => {
    if (reached.has(name)) return;
    reached.add(name);
    const text = fs.readFileSync(path.join(PAGE_DIR, 'js', `${name}.js`), 'utf8');
    for (const [, rel] of text.matchAll(IMPORT_FROM)) visit(path.posix.join(path.posix.dirname(name), rel));
  };
  for (const name of modules) visit(name);
  return [...reached];
}

/** The bundler's run over an entry's text, without the closing export list (the names stay in the one scope). */
function bundleEntry(entry) {
  if (!bundles.has(entry)) {
    const bundle = execFileSync('esbuild', BUNDLE_FLAGS, { cwd: ROOT, input: entry, encoding: 'utf8' });
    bundles.set(entry, bundle.replace(/^export \{[^}]*\};\n$/m, ''));
  }
  return bundles.get(entry);
}

/**
 * The bundle of the given page modules (names relative to page/js, without ".js") and all they import.
 * @param {string[]} modules
 * @returns {string}
 */
function bundlePage(modules) {
  // Re-exported, since the bundler leaves out a module without side effects that nothing uses;
  // the closing export list is dropped, the names stay in the one scope.
  return bundleEntry(modules.map((name) => `export * from './page/js/${name}.js';\n`).join(''));
}

/**
 * bundlePage with every reached module's namespace gathered in the top-level __pageModules,
 * by its name relative to page/js.
 * @param {string[]} modules
 * @returns {string}
 */
function bundleWithNamespaces(modules) {
  const names = reachedModules(modules);
  const entry = modules.map((name) => `export * from './page/js/${name}.js';\n`).join('') +
    names.map((name, i) => `import * as __m${i} from './page/js/${name}.js';\n`).join('') +
    `const __pageModules = { ${names.map((name, i) => `${JSON.stringify(name)}: __m${i}`).join(', ')} };\n`;
  return bundleEntry(entry);
}

/**
 * @param {string[]} modules page modules to bundle
 * @param {object} globals the context's global object (fakes for document, localStorage, timers...)
 */
function loadPage(modules, globals = {}) {
  const context = vm.createContext({ console, ...globals });
  const source = `(() => {\n"use strict";\n${bundleWithNamespaces(modules)}\n` +
    'return { get: (name) => eval(name), run: (code) => eval(code), modules: __pageModules };\n})()';
  const scope = vm.runInContext(source, context, { filename: 'page.js' });
  /** The exports of a bundled module, by its name relative to page/js (without ".js"). */
  const module = (/** @type {string} */ name) => {
    if (!(name in scope.modules)) throw new Error(`not in this page: ${name}`);
    return scope.modules[name];
  };
  const setting = (/** @type {string} */ name) => module('core/settings-store').getSetting(name);
  return { context, get: scope.get, run: scope.run, module, setting };
}

/**
 * loadPage over the standard fakes (fakes.js makeGlobals); parts may supply
 * their own document, storage or clock, extra adds or replaces globals.
 * settle() runs the pass of the changes announced so far (the views' redraw); act(code) is run(code),
 * or a call of the function given, followed by settle().
 * @returns {{context: object, get: Function, run: Function, module: Function, setting: Function, fakes: object,
 *   settle: Function, act: Function}}
 */
function createPage(files, parts = {}, extra = {}) {
  const { fakes, globals } = makeGlobals(parts);
  // Without animation frames the change channel's pass waits on the page's clock, at 0 ms.
  const settle = () => fakes.clock.advance(0);
  const page = loadPage(files, { ...globals, ...extra });
  /** run (or call), then the pass of what it announced: an action and its redraw, as a user sees it. */
  const act = (/** @type {string|Function} */ code) => {
    const result = typeof code === 'function' ? code() : page.run(code);
    settle();
    return result;
  };
  return { ...page, fakes, settle, act };
}

module.exports = { ROOT, PAGE_DIR, BROWSER_BUILD, WHOLE_PAGE, pageMarkup, bundlePage, loadPage, createPage };
