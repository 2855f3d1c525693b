'use strict';
// The packed browser build: its one script parses and starts the page over the fakes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');
const { BROWSER_BUILD } = require('./harness');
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
