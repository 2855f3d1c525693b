'use strict';
// The folder of real camera files the tests read: tests/fixtures in this repository,
// or the folder named by KIVRANA_FIXTURES. Without it nothing can be checked, so
// loading this fails at once, naming the folder.
const fs = require('node:fs');
const path = require('node:path');

const FIXTURES = path.resolve(process.env.KIVRANA_FIXTURES || path.join(__dirname, 'fixtures'));

if (!fs.existsSync(path.join(FIXTURES, 'MANIFEST.md'))) {
  throw new Error(`the camera fixtures folder ${FIXTURES} is missing (or has no MANIFEST.md)` +
    (process.env.KIVRANA_FIXTURES ? '; KIVRANA_FIXTURES names it' : ''));
}

/** The fixture files under a folder of the fixtures (all of them by default) whose names match pattern. */
function fixtureFiles(pattern, dir = FIXTURES) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return fixtureFiles(pattern, full);
    return pattern.test(e.name) ? [full] : [];
  });
}

module.exports = { FIXTURES, fixtureFiles };
