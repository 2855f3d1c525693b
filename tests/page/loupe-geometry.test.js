'use strict';
// The loupe's geometry: the clamped view centre, the rectangle to decode and
// whether a crop still covers the view.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');

const page = createPage(['viewer/loupe-geometry']);
const view = (zoom, cx, cy) => ({ key: 'a', zoom, cx, cy, touched: false });

test('the view centre stays off the image edges, and an image smaller than the view is centred', () => {
  const cases = [
    ['middle', view(1, 0.5, 0.5), [6000, 4000, 600, 400], { x: 3000, y: 2000 }],
    ['left and top edges', view(1, 0.01, 0.01), [6000, 4000, 600, 400], { x: 300, y: 200 }],
    ['right and bottom edges', view(1, 0.99, 0.99), [6000, 4000, 600, 400], { x: 5700, y: 3800 }],
    ['200 % halves the margin', view(2, 0, 1), [6000, 4000, 600, 400], { x: 150, y: 3900 }],
    ['50 % doubles it', view(0.5, 0, 0), [6000, 4000, 600, 400], { x: 600, y: 400 }],
    ['smaller than the view', view(1, 0.1, 0.9), [500, 300, 600, 400], { x: 250, y: 150 }],
    ['exactly the view', view(1, 0.2, 0.5), [600, 4000, 600, 400], { x: 300, y: 2000 }],
  ];
  const clamped = page.get('loupeClampedCenter');
  for (const [name, v, size, want] of cases) assert.deepEqual({ ...clamped(v, ...size) }, want, name);
});

test('the decoded rectangle is twice the view, inside the image, in whole pixels', () => {
  const cases = [
    ['middle', view(1, 0.5, 0.5), [6000, 4000, 600, 400], { sx: 2400, sy: 1600, sw: 1200, sh: 800 }],
    ['at the left and top edges', view(1, 0, 0), [6000, 4000, 600, 400], { sx: 0, sy: 0, sw: 1200, sh: 800 }],
    ['at the right and bottom edges', view(1, 1, 1), [6000, 4000, 600, 400], { sx: 4800, sy: 3200, sw: 1200, sh: 800 }],
    ['50 %', view(0.5, 0.5, 0.5), [6000, 4000, 600, 400], { sx: 1800, sy: 1200, sw: 2400, sh: 1600 }],
    ['300 %', view(3, 0.5, 0.5), [6000, 4000, 600, 400], { sx: 2800, sy: 1867, sw: 400, sh: 267 }],
    ['smaller than the view', view(1, 0.3, 0.3), [500, 300, 600, 400], { sx: 0, sy: 0, sw: 500, sh: 300 }],
    // 80 % of an odd canvas: 752.5 wide, whose start and size both round up at the right edge
    ['an exact half at the edge', view(0.8, 1, 0.5), [1000, 1000, 301, 200], { sx: 247, sy: 250, sw: 753, sh: 500 }],
  ];
  const region = page.get('loupeRegionRect');
  for (const [name, v, size, want] of cases) {
    const got = { ...region(v, ...size) };
    assert.deepEqual(got, want, name);
    assert.ok(got.sx + got.sw <= size[0] && got.sy + got.sh <= size[1], `${name}: inside the image`);
  }
});

test('a crop covers the view within 2 pixels, at 95 % of the needed scale or more', () => {
  const covers = page.get('loupeCropCovers');
  // The view at 100 % shows x 2700..3300 and y 1800..2200 of a 6000 x 4000 image.
  const crop = (fields) => ({ key: 'a', FW: 6000, FH: 4000, sx: 2600, sy: 1700, sw: 800, sh: 600, scale: 1, ...fields });
  const cases = [
    ['no crop', null, view(1, 0.5, 0.5), false],
    ['another photo\'s', crop({ key: 'b' }), view(1, 0.5, 0.5), false],
    ['around the view', crop(), view(1, 0.5, 0.5), true],
    ['2 px short on the left', crop({ sx: 2702, sw: 698 }), view(1, 0.5, 0.5), true],
    ['3 px short on the left', crop({ sx: 2703, sw: 697 }), view(1, 0.5, 0.5), false],
    ['2 px short on the right', crop({ sx: 2600, sw: 698 }), view(1, 0.5, 0.5), true],
    ['3 px short on the right', crop({ sx: 2600, sw: 697 }), view(1, 0.5, 0.5), false],
    ['3 px short at the bottom', crop({ sh: 497 }), view(1, 0.5, 0.5), false],
    ['the view clipped to the image edge', crop({ sx: 0, sy: 0, sw: 600, sh: 400 }), view(1, 0, 0), true],
    ['half scale at 100 %', crop({ scale: 0.5 }), view(1, 0.5, 0.5), false],
    ['95 % scale at 100 %', crop({ scale: 0.95 }), view(1, 0.5, 0.5), true],
    ['94 % scale at 100 %', crop({ scale: 0.94 }), view(1, 0.5, 0.5), false],
    ['half scale at 50 %', crop({ sx: 0, sy: 0, sw: 6000, sh: 4000, scale: 0.5 }), view(0.5, 0.5, 0.5), true],
    ['0.47 at 50 %', crop({ sx: 0, sy: 0, sw: 6000, sh: 4000, scale: 0.47 }), view(0.5, 0.5, 0.5), false],
    ['full scale is all 300 % needs', crop({ scale: 1 }), view(3, 0.5, 0.5), true],
  ];
  for (const [name, c, v, want] of cases) assert.equal(covers(c, 'a', v, 600, 400), want, name);
});
