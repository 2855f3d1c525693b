'use strict';
// A burst of arrow keys faster than photos can be shown: every press counts,
// and a mark key right after the burst marks the photo the presses lead to,
// which is the photo the stage shows once its bitmap arrives.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const NAMES = Array.from({ length: 80 }, (_, i) => `p${String(i + 1).padStart(3, '0')}.jpg`);

/** One keydown through the page's listener, as the keyboard sends it; timeStamp is the time it was pressed. */
function press(page, key, timeStamp) {
  page.get('onKeyDown')({ key, target: { tagName: 'BODY' }, timeStamp, preventDefault() {} });
}

/** The names of the photos asked of the decoder (thumbnails aside: none is in view here). */
const decodedNames = (page) => new Set(page.decoder.calls.map((c) => c.name));

/** Finishes every decode asked, also those that a finished one lets start. */
async function finishDecodes(page) {
  for (let round = 0; round < 20 && page.decoder.pending().length; round++) {
    page.decoder.finishAll();
    await drain(page, 100);
  }
}

/**
 * Holds → for presses gapMs apart from 1000 ms on; after each gap, notes the photo named on the
 * stage and calls between(i). Returns the names seen and the time of the next press.
 */
async function holdArrow(page, presses, gapMs, between = () => {}) {
  const seen = new Set();
  let at = 1000;
  for (let i = 0; i < presses; i++) {
    press(page, 'ArrowRight', at);
    at += gapMs;
    await drain(page, gapMs);
    seen.add(page.el('curName').textContent);
    between(i);
  }
  return { seen, at };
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
    await finishDecodes(page);
    assert.equal(page.el('curName').textContent, 'p061.jpg');
    assert.equal(shownKeyOf(page), 'p061', 'the stage lands on the marked photo');
  });
}

test('a held arrow, 60 presses 33 ms apart: the photos it passes over are never decoded; the one it lands on is', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(NAMES));
  // the decodes that were asked end now and then
  const { seen, at } = await holdArrow(page, 60, 33, (i) => { if (i % 3 === 0) page.decoder.finishAll(); });
  assert.equal(page.get('current')().key, 'p061', 'no press is lost');
  assert.ok(seen.size <= 10, `the stage follows the presses only now and then: ${seen.size} photos shown`);
  // Photos out of reach of any preload of the start and the landing: decoded only when shown.
  const passedOver = NAMES.slice(20, 55).filter((name) => !seen.has(name));
  assert.deepEqual(passedOver.filter((name) => decodedNames(page).has(name)), [], 'no photo passed over is decoded');
  press(page, 'Insert', at);
  page.settle();
  assert.equal(page.el('curName').textContent, 'p061.jpg', 'a mark key shows the photo it marks at once');
  assert.deepEqual([...page.get('picked').keys()], ['p061']);
  await drain(page, 200);
  assert.ok(decodedNames(page).has('p061.jpg'), 'the photo landed on is decoded');
  await finishDecodes(page);
  assert.equal(shownKeyOf(page), 'p061', 'the stage shows the photo landed on');
});

test('presses 60 ms apart: the photos shown on the way get no preload until the presses pause', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(NAMES));
  const { seen } = await holdArrow(page, 30, 60);
  assert.ok(seen.size >= 5, `the newest photo shows now and then: ${[...seen].join(' ')}`);
  // Out of reach of the preload of the start and of the landing: decoded only when shown.
  const passedOver = NAMES.slice(8, 27).filter((name) => !seen.has(name));
  assert.deepEqual(passedOver.filter((name) => decodedNames(page).has(name)), [], 'no photo passed over is decoded');
  await drain(page, 300);
  assert.equal(page.el('curName').textContent, 'p031.jpg');
  assert.ok(decodedNames(page).has('p032.jpg'), 'the pause preloads around the photo landed on');
});

test('the photos of a quick double tap both show at once; a held key shows its photo once the presses pause', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(NAMES));
  const names = [];
  for (const [i, at] of [1000, 1030, 1060, 1090].entries()) {
    press(page, 'ArrowRight', at);
    page.settle();
    names.push(page.el('curName').textContent);
    if (i < 3) await drain(page, 30);
  }
  assert.deepEqual(names, ['p002.jpg', 'p003.jpg', 'p003.jpg', 'p003.jpg']);
  await drain(page, 100);
  assert.equal(page.el('curName').textContent, 'p005.jpg', 'the presses pause: the photo they lead to shows');
  // presses of different keys are no held key: each shows its photo at once
  const mixed = [];
  for (const [key, at] of [['ArrowRight', 2000], [' ', 2030], ['ArrowLeft', 2060], ['ArrowRight', 2090], [' ', 2120]]) {
    press(page, key, at);
    page.settle();
    mixed.push(page.el('curName').textContent);
    await drain(page, 30);
  }
  assert.deepEqual(mixed, ['p006.jpg', 'p007.jpg', 'p006.jpg', 'p007.jpg', 'p008.jpg']);
});

test('one decode of the shown photo at a time: photos passed over while it runs are never decoded', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(NAMES));
  assert.deepEqual(page.decoder.pending().map((c) => c.name), ['p001.jpg']);
  for (let i = 0; i < 4; i++) {
    page.run('go(1)'); // shown one by one, each in its own frame
    await drain(page, 20);
  }
  assert.equal(page.el('curName').textContent, 'p005.jpg');
  assert.deepEqual(page.decoder.pending().map((c) => c.name), ['p001.jpg'], 'the newest waits for the slot');
  page.decoder.finishAll();
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((c) => c.name), ['p005.jpg'], 'the newest takes the slot; the others are dropped');
  page.decoder.finishAll();
  await drain(page);
  assert.equal(shownKeyOf(page), 'p005');
  for (const name of ['p002.jpg', 'p003.jpg', 'p004.jpg']) assert.equal(decodedNames(page).has(name), false, name);
  // a photo dropped from the slot is decoded afresh when it is shown again
  page.run('go(-1)');
  await drain(page);
  assert.deepEqual(page.decoder.pending().map((c) => c.name), ['p004.jpg']);
});

test('a decode of the shown photo that never ends holds the newest photo back for a second at most', async () => {
  const page = openViewerPage({ autoDecode: false });
  await page.openPhotos(photoFiles(NAMES));
  page.run('go(1)');
  const asked = () => page.decoder.pending().map((c) => c.name);
  await drain(page, 500);
  assert.deepEqual([asked().includes('p001.jpg'), asked().includes('p002.jpg')], [true, false], 'the newest waits');
  await drain(page, 600);
  assert.ok(asked().includes('p002.jpg'), 'the newest goes ahead');
  page.decoder.finish(asked().indexOf('p002.jpg'));
  await drain(page);
  assert.equal(shownKeyOf(page), 'p002');
});

test('a press at a calm pace draws its photo in the key\'s own task, before any frame', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(NAMES.slice(0, 5)));
  await drain(page);
  const names = [];
  for (let i = 0; i < 3; i++) {
    press(page, 'ArrowRight', 1000 + i * 300);
    names.push(page.el('curName').textContent);
    await drain(page, 300);
  }
  assert.deepEqual(names, ['p002.jpg', 'p003.jpg', 'p004.jpg']);
});
