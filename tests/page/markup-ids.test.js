'use strict';
// Every element id the page's code names in a lookup is in the built page's markup or in
// the short list of ids the page makes at run time. The lookups are read from the sources:
// $('…'), getElementById('…') and the calls of helpers that take an id and look it up.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { BROWSER_BUILD, PAGE_DIR } = require('./harness');
const { RUNTIME_IDS, markupIds } = require('./runtime-ids');

const built = fs.existsSync(BROWSER_BUILD);
const skip = built ? false : `no browser build at ${BROWSER_BUILD} (build the kivrana_page target)`;

function pageSources(dir = path.join(PAGE_DIR, 'js')) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return pageSources(file);
    return entry.name.endsWith('.js') ? [{ file: path.relative(PAGE_DIR, file), text: fs.readFileSync(file, 'utf8') }] : [];
  });
}

const escapeRe = (s) => s.replace(/[$]/g, '\\$');

/** Functions whose first parameter is an id they look up: {name, exported}. */
function idHelpers(text) {
  const found = [];
  const head = /^(export )?(?:function (\w+)\(id\b|const (\w+) = \(id\b)/gm;
  for (const m of text.matchAll(head)) {
    const end = text.indexOf('\n}', m.index);
    const body = text.slice(m.index, end < 0 ? undefined : end);
    if (/\$\(id\)|getElementById\(id\)/.test(body)) found.push({ name: m[2] || m[3], exported: Boolean(m[1]) });
  }
  return found;
}

/** The ids named by literal first arguments of the lookups and helpers, with where they are. */
function lookedUpIds(sources) {
  const shared = sources.flatMap((s) => idHelpers(s.text).filter((h) => h.exported).map((h) => h.name));
  const uses = [];
  for (const { file, text } of sources) {
    const names = ['$', ...shared, ...idHelpers(text).filter((h) => !h.exported).map((h) => h.name)];
    const callees = [`(?<![\\w$.])(?:${names.map(escapeRe).join('|')})`, '\\.getElementById'].join('|');
    const call = new RegExp(`(?:${callees})\\(\\s*(['"\`])([^'"\`$\\\\]+)\\1\\s*[,)]`, 'g');
    for (const m of text.matchAll(call)) {
      const line = text.slice(0, m.index).split('\n').length;
      uses.push({ id: m[2], where: `${file}:${line}` });
    }
  }
  return uses;
}

test('every id the page code looks up is in the built markup or made at run time', { skip }, () => {
  const known = new Set([...markupIds(fs.readFileSync(BROWSER_BUILD, 'utf8')), ...RUNTIME_IDS]);
  const uses = lookedUpIds(pageSources());
  // the scan itself must see the lookups through $, the shared helpers and the local ones
  for (const id of ['cacheInfo', 'btnOverlay', 'btnAf', 'btnVOverlay', 'loupeCanvas']) {
    assert.ok(uses.some((u) => u.id === id), `the scan finds the lookup of #${id}`);
  }
  const missing = uses.filter((u) => !known.has(u.id)).map((u) => `#${u.id} (${u.where})`);
  assert.deepEqual(missing, [], 'looked up but not in the markup');
});

test('the ids made at run time are not in the markup as well', { skip }, () => {
  const ids = markupIds(fs.readFileSync(BROWSER_BUILD, 'utf8'));
  assert.deepEqual(RUNTIME_IDS.filter((id) => ids.has(id)), []);
});
