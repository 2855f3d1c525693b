'use strict';
// The element ids the page makes itself at run time; every other id its code looks up
// must be in the built page's markup.

const RUNTIME_IDS = [
  // the sort controls and the filter's clear button, built after filterSel at start-up
  'btnFilterClear', 'sortSel', 'btnSortDir',
];

/** The ids of the markup of a built page, its inlined script and styles left out. */
function markupIds(html) {
  const markup = html.replace(/<script\b[\s\S]*?<\/script>/gi, '').replace(/<style\b[\s\S]*?<\/style>/gi, '');
  return new Set([...markup.matchAll(/<[a-z][a-z0-9]*\b[^>]*\sid="([^"]+)"/gi)].map((m) => m[1]));
}

module.exports = { RUNTIME_IDS, markupIds };
