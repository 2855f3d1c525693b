#!/usr/bin/env node
'use strict';
// Finds the design document that holds the page's texts: the Markdown file beside the
// repository whose headings include the dictionary's. Prints its path when run.
const fs = require('node:fs');
const path = require('node:path');

const SHARED = path.resolve(__dirname, '..', '..', 'shared');
const DICTIONARY_HEADING = /^# .*: Dictionary contents$/m;

/** The document's path, or null when no document beside the repository holds the texts. */
function findTextsSource(dir = SHARED) {
  if (!fs.existsSync(dir)) return null;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      const found = findTextsSource(full);
      if (found) return found;
    } else if (entry.name.endsWith('.md') && DICTIONARY_HEADING.test(fs.readFileSync(full, 'utf8'))) {
      return full;
    }
  }
  return null;
}

module.exports = { DICTIONARY_HEADING, findTextsSource };

if (require.main === module) {
  const found = findTextsSource();
  if (!found) {
    console.error(`no document holding the page's texts under ${SHARED}`);
    process.exit(1);
  }
  console.log(found);
}
