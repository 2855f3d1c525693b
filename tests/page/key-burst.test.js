'use strict';
// A burst of arrow keys faster than photos can be shown: every press counts,
// and a mark key right after the burst marks the photo the presses lead to,
// which is the photo the stage shows once its bitmap arrives.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const NAMES = Array.from({ length: 80 }, (_, i) => `p${String(i + 1).padStart(3, '0')}.jpg`);

/** One keydown through the page's listener, as the keyboard sends it. */
function press(page, key) {
  page.get('onKeyDown')({ key, target: { tagName: 'BODY' }, preventDefault() {} });
}

const shownKeyOf = (page) => {
  const src = page.el('mainImg').src;
  for (const [key, sized] of page.get('sizedCache')) if (sized.url === src) return key;
  return null;
};

for (const [label, gapMs] of [['in one task', 0], ['33 ms apart, decodes still on their way', 33]]) {
  test(`60 arrows ${label}, then Insert: the 61st photo is current, marked alone and shown`, async () => {
    const page = openViewerPage({ autoDecode: false });
    await page.openPhotos(photoFiles(NAMES));
    for (let i = 0; i < 60; i++) {
      press(page, 'ArrowRight');
      if (gapMs) await drain(page, gapMs);
    }
    press(page, 'Insert');
    assert.equal(page.get('current')().key, 'p061', 'no press is lost');
    assert.deepEqual([...page.get('picked').keys()], ['p061'], 'the mark goes to the photo the presses lead to');
    for (let round = 0; round < 20 && page.decoder.pending().length; round++) {
      page.decoder.finishAll();
      await drain(page, 100);
    }
    assert.equal(page.el('curName').textContent, 'p061.jpg');
    assert.equal(shownKeyOf(page), 'p061', 'the stage lands on the marked photo');
  });
}
