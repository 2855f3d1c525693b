'use strict';
// For the generators' tests: a folder of JSON tables to generate from, and the
// constants a generated data module exports.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const test = require('node:test');

/** A temporary parent folder, removed when the test file ends. @param {string} prefix */
function tempRoot(prefix) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  test.after(() => fs.rmSync(root, { recursive: true, force: true }));
  return root;
}

/** Writes each table as <name>.json into a new folder below root. @returns {string} the folder */
function writeTables(root, tables) {
  const dir = fs.mkdtempSync(path.join(root, 'sources-'));
  for (const [name, content] of Object.entries(tables)) fs.writeFileSync(path.join(dir, `${name}.json`), JSON.stringify(content));
  return dir;
}

/** The exported constants of a generated module, as plain data. @param {string} text */
function exportsOf(text) {
  const exports = {};
  vm.runInNewContext(text.replace(/^export const (\w+) =/gm, 'exports.$1 ='), { exports });
  return JSON.parse(JSON.stringify(exports));
}

module.exports = { tempRoot, writeTables, exportsOf };
