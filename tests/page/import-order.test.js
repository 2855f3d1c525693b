'use strict';
// The page's folders import downward only: each folder may import from its own level and
// the levels below it, never from above; no two folders depend on each other; a cycle of
// modules stays inside one folder and holds at most three modules.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const PAGE_JS = path.join(__dirname, '..', '..', 'page', 'js');

// From the bottom up; folders on one line form one level. The entry files at the top of
// page/js (main.js, start.js) are the level "start".
const LEVELS = [
  ['core', 'host'],
  ['i18n'],
  // the metadata reader calls the maker readers, which read with the bounded byte reads of core
  ['makernotes'],
  ['metadata'],
  ['library', 'marks'],
  ['pipeline'],
  // layout refits the photo when a panel changes size and drives the viewer from the view-mode controls
  ['viewer'],
  ['layout'],
  ['sources', 'services', 'settings'],
  ['start'],
];
const MAX_MODULE_CYCLE = 3;

const folderOf = (file) => (file.includes('/') ? file.split('/')[0] : 'start');
const levelOf = (folder) => LEVELS.findIndex((level) => level.includes(folder));

/** Every module of page/js, relative to it. */
function pageModules(dir = PAGE_JS) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return pageModules(full);
    return entry.name.endsWith('.js') ? [path.relative(PAGE_JS, full).split(path.sep).join('/')] : [];
  });
}

/** The relative modules a source imports or re-exports from. */
function importsOf(source) {
  const found = [];
  for (const m of source.matchAll(/^\s*(?:import|export)\s[^;'"]*?from\s+['"](\.[^'"]+)['"]/gm)) found.push(m[1]);
  for (const m of source.matchAll(/^\s*import\s+['"](\.[^'"]+)['"]/gm)) found.push(m[1]);
  for (const m of source.matchAll(/\bimport\(\s*['"](\.[^'"]+)['"]\s*\)/g)) found.push(m[1]);
  return found;
}

/** @returns {Map<string, string[]>} module → the modules it imports */
function importGraph() {
  const graph = new Map();
  for (const file of pageModules()) {
    const source = fs.readFileSync(path.join(PAGE_JS, file), 'utf8');
    graph.set(file, importsOf(source).map((spec) => path.posix.normalize(path.posix.join(path.posix.dirname(file), spec))));
  }
  return graph;
}

/** Strongly connected components of more than one node (Tarjan). */
function cycles(graph) {
  let index = 0;
  const stack = [];
  const info = new Map();
  const found = [];
  const visit = (node) => {
    info.set(node, { index, low: index, onStack: true });
    index++;
    stack.push(node);
    for (const next of graph.get(node) || []) {
      if (!info.has(next)) {
        visit(next);
        info.get(node).low = Math.min(info.get(node).low, info.get(next).low);
      } else if (info.get(next).onStack) {
        info.get(node).low = Math.min(info.get(node).low, info.get(next).index);
      }
    }
    if (info.get(node).low === info.get(node).index) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        info.get(member).onStack = false;
        component.push(member);
      } while (member !== node);
      if (component.length > 1) found.push(component.sort());
    }
  };
  for (const node of graph.keys()) if (!info.has(node)) visit(node);
  return found;
}

test('every page folder stands on a level of the order', () => {
  const unknown = [...new Set(pageModules().map(folderOf))].filter((folder) => levelOf(folder) < 0);
  assert.deepStrictEqual(unknown, [], 'add these folders to LEVELS');
});

test('every import names a module that exists', () => {
  const missing = [];
  for (const [file, targets] of importGraph()) {
    for (const target of targets) if (!fs.existsSync(path.join(PAGE_JS, target))) missing.push(`${file} -> ${target}`);
  }
  assert.deepStrictEqual(missing, []);
});

test('no module imports from a folder above its own', () => {
  const upward = [];
  for (const [file, targets] of importGraph()) {
    for (const target of targets) {
      if (levelOf(folderOf(target)) > levelOf(folderOf(file))) upward.push(`${file} -> ${target}`);
    }
  }
  assert.deepStrictEqual(upward, []);
});

test('no two folders depend on each other, directly or around a circle', () => {
  const folders = new Map();
  for (const [file, targets] of importGraph()) {
    const from = folderOf(file);
    if (!folders.has(from)) folders.set(from, []);
    for (const target of targets) if (folderOf(target) !== from) folders.get(from).push(folderOf(target));
  }
  assert.deepStrictEqual(cycles(folders), []);
});

test(`a cycle of modules stays inside one folder and holds at most ${MAX_MODULE_CYCLE} modules`, () => {
  const wide = cycles(importGraph()).filter(
    (cycle) => cycle.length > MAX_MODULE_CYCLE || new Set(cycle.map(folderOf)).size > 1,
  );
  assert.deepStrictEqual(wide, []);
});

test('the cycle finder sees a circle and nothing else', () => {
  const graph = new Map([['a', ['b']], ['b', ['c']], ['c', ['a']], ['d', ['a']], ['e', []]]);
  assert.deepStrictEqual(cycles(graph), [['a', 'b', 'c']]);
  assert.deepStrictEqual(importsOf("import { x } from './a.js';\nexport { y } from '../b/c.js';\nimport './d.js';"), [
    './a.js',
    '../b/c.js',
    './d.js',
  ]);
});
