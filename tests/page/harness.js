'use strict';
// Runs chosen page script files in one vm context, joined the way the packer
// joins them (one strict function scope), and hands back accessors into that
// scope: get('name') reads any top-level name, run('code') evaluates code there.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const { makeGlobals } = require('./fakes');

const ROOT = path.join(__dirname, '..', '..');
const JS_DIR = path.join(ROOT, 'dist', 'js');
// The packed browser build: ${KIVRANA_BUILD_DIR:-build}/page/index.html, relative to the repository.
const BROWSER_BUILD = path.resolve(ROOT, process.env.KIVRANA_BUILD_DIR || 'build', 'page', 'index.html');
const PAGE_ORDER = ['shared', 'library', 'sources', 'metadata', 'makernotes', 'pipeline',
  'viewer', 'marks', 'layout', 'i18n', 'services'];

function joinScripts(files) {
  return files.map((name) => {
    if (!PAGE_ORDER.includes(name)) throw new Error(`unknown page script ${name}`);
    const text = fs.readFileSync(path.join(JS_DIR, `${name}.js`), 'utf8');
    return `// file begin: js/${name}.js\n${text}\n// file end: js/${name}.js\n`;
  }).join('');
}

/**
 * @param {string[]} files page script names, in page order
 * @param {object} globals the context's global object (fakes for document, localStorage, timers...)
 */
function loadPage(files, globals = {}) {
  const context = vm.createContext({ console, ...globals });
  const source = `(() => {\n"use strict";\n${joinScripts(files)}\n` +
    'return { get: (name) => eval(name), run: (code) => eval(code) };\n})()';
  const scope = vm.runInContext(source, context, { filename: 'page.js' });
  return { context, get: scope.get, run: scope.run };
}

/**
 * loadPage over the standard fakes (fakes.js makeGlobals); parts may supply
 * their own document, storage or clock, extra adds or replaces globals.
 * @returns {{context: object, get: Function, run: Function, fakes: object}}
 */
function createPage(files, parts = {}, extra = {}) {
  const { fakes, globals } = makeGlobals(parts);
  return { ...loadPage(files, { ...globals, ...extra }), fakes };
}

module.exports = { ROOT, JS_DIR, BROWSER_BUILD, PAGE_ORDER, loadPage, createPage };
