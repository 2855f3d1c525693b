'use strict';
// Canon AF arrays of compact cameras (models without "EOS" in the name) in byte fixtures:
// JPEGs with a Canon maker note, read by the page and by exiftool, compared point by point
// in the upright frame.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { buildJpeg, loadReader, plain } = require('./tiff-writer.js');
const { afEntry, canonNote, withCanonNote } = require('./canon-note.js');
const { hasExiftool, exiftoolTags, theirPoints, anyInFocus } = require('./canon-exiftool.js');

const parseExifBuffer = loadReader().get('parseExifBuffer');
const nine = (v) => new Array(9).fill(v);

// AFInfo of a compact in centre AF: the classic layout, whose [1] (1 valid point) and
// [2] (image width) also pass as the SLR-era selected index and mask.
const CENTRE_AF = [9, 1, 3072, 2304, 1536, 230, 276, 41, ...nine(0), ...nine(0), 1, 0];
// The same with the one area moved off the centre, up and to the right.
const MOVED_AF = [9, 1, 3072, 2304, 1536, 230, 276, 41, 300, ...new Array(8).fill(0), -60, ...new Array(8).fill(0), 1, 0];

/** A size-word AFInfo2 of nine areas: the four arrays, the in-focus mask, two further words, then the primary point. */
function sizeWord({ mode = 2, valid = 9, image = [3264, 2448], af = [1088, 245], ws, hs, xs, ys, focus, words = [0, 0], primary }) {
  const vals = [0, mode, 9, valid, ...image, ...af, ...ws, ...hs, ...xs, ...ys, focus, ...words, primary];
  vals[0] = 2 * vals.length;
  return vals;
}
const GRID_X = [-196, 0, 196, -196, 0, 196, -196, 0, 196];
const GRID_Y = [-44, -44, -44, 0, 0, 0, 44, 44, 44];
// AiAF on nine areas: point 4 in focus and primary.
const AIAF = sizeWord({ ws: nine(196), hs: nine(44), xs: GRID_X, ys: GRID_Y, focus: 16, primary: 4 });
// Point 0 in focus; the word after the mask names point 1 (an EOS selection mask), the primary word point 0.
const CORNER = sizeWord({ ws: nine(196), hs: nine(44), xs: GRID_X, ys: GRID_Y, focus: 1, words: [2, 0], primary: 0 });
// Face detection: four faces on a 320 × 240 AF image, three in focus, five slots of junk past them.
const FACES = sizeWord({
  mode: 5, valid: 4, af: [320, 240],
  ws: [40, 36, 30, 28, 276, 276, 276, 276, 276], hs: [40, 36, 30, 28, 276, 276, 276, 276, 276],
  xs: [-100, 20, 90, -40, 276, 276, 276, 276, 276], ys: [-60, -10, 30, 70, 276, 276, 276, 276, 276],
  focus: 0b1011, primary: 0,
});

const CASES = [
  ['AFInfo, centre AF', 0x0012, CENTRE_AF, 'Canon PowerShot A610', 1],
  ['AFInfo, moved area, turned', 0x0012, MOVED_AF, 'Canon DIGITAL IXUS 60', 6],
  ['AFInfo2, AiAF, primary after the further words', 0x0026, AIAF, 'Canon PowerShot SX200 IS', 1],
  ['AFInfo2, face detection with junk past the valid slots', 0x0026, FACES, 'Canon IXUS 220 HS', 1],
  ['AFInfo2, face detection, turned', 0x0026, FACES, 'Canon PowerShot ELPH 100 HS', 8],
  ['AFInfo3 of a compact names no selected point', 0x003C, CORNER, 'Canon PowerShot G1 X Mark II', 1],
  ...['Canon PowerShot G12', 'Canon IXY 31S', 'Canon PowerShot ELPH 100 HS', 'Canon EOS 550D', 'Canon EOS-1D Mark IV',
    'Canon EOS Kiss X4'].map((model) => [`AFInfo2 corner point, ${model}`, 0x0026, CORNER, model, 3]),
];

const MODEL_ENTRY = (model) => ({ tag: 0x0006, type: 2, data: Buffer.from(`${model}\0`, 'latin1') });

function jpegOf(tag, vals, model, orientation) {
  const note = canonNote({ entries: [MODEL_ENTRY(model), afEntry(vals, true, tag)] });
  return buildJpeg({ tiffs: [withCanonNote(note, { model, orientation })], sof: { w: 3264, h: 2448 } });
}

test('compact AF arrays read as exiftool reads them', { skip: !hasExiftool && 'no exiftool' }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'canon-compact-'));
  try {
    const files = CASES.map(([, tag, vals, model, orientation], i) => {
      const file = path.join(dir, `case-${i}.jpg`);
      fs.writeFileSync(file, jpegOf(tag, vals, model, orientation));
      return file;
    });
    const reference = exiftoolTags(files);
    CASES.forEach(([label], i) => {
      const e = reference[i];
      const r = plain(parseExifBuffer(fs.readFileSync(files[i])));
      assert.ok(r.af, `${label}: focus points read`);
      assert.deepEqual([r.af.total, r.af.valid], [e['Canon:NumAFPoints'], e['Canon:ValidAFPoints']], label);
      const theirs = theirPoints(e);
      assert.ok(theirs.length > 0, `${label}: exiftool names a point`);
      assert.equal(r.af.display.length, theirs.length, `${label}: number of points`);
      theirs.forEach((p, k) => {
        const mine = r.af.display[k];
        assert.ok(Math.abs(mine.x - p.x) < 1e-9 && Math.abs(mine.y - p.y) < 1e-9,
          `${label}: point ${p.index} at (${mine.x}, ${mine.y}), exiftool (${p.x}, ${p.y})`);
        assert.equal(mine.selected, p.selected, `${label}: point ${p.index} selected`);
        if (anyInFocus(e)) assert.equal(mine.focus, p.focus, `${label}: point ${p.index} in focus`);
      });
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
