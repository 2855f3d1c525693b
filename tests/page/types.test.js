'use strict';
// The page's type check: tsc --checkJs over the modules with the host's declaration.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, PAGE_DIR } = require('./harness');

const TSC = path.join(ROOT, 'node_modules', '.bin', 'tsc');
const tsc = (project) => spawnSync(TSC, ['-p', project], { encoding: 'utf8' });

test('the page type-checks without findings, and a call against a typedef fails the check', () => {
  const clean = tsc(PAGE_DIR);
  assert.equal(clean.status, 0, clean.stdout);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-types-'));
  try {
    const records = path.join(PAGE_DIR, 'js', 'library', 'records.js');
    fs.writeFileSync(path.join(dir, 'misuse.js'), `import { setItems } from ${JSON.stringify(records)};\nsetItems('a.jpg');\n`);
    fs.writeFileSync(path.join(dir, 'tsconfig.json'), JSON.stringify({
      extends: path.join(PAGE_DIR, 'tsconfig.json'),
      include: [path.join(PAGE_DIR, 'js'), path.join(PAGE_DIR, 'host.d.ts'), 'misuse.js'],
    }));
    const broken = tsc(dir);
    assert.equal(broken.status, 2, 'findings end the check with an error');
    assert.match(broken.stdout, /misuse\.js\(2,10\): error TS2345: Argument of type 'string' is not assignable to parameter of type 'PhotoItem\[\]'/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
