'use strict';
// exiftool's reading of Canon AF arrays, turned into the points the viewer must draw.
const { execFileSync, spawnSync } = require('node:child_process');

const hasExiftool = spawnSync('exiftool', ['-ver']).status === 0;

const AF_TAGS = ['IFD0:Model', 'IFD0:Orientation', 'Canon:NumAFPoints', 'Canon:ValidAFPoints', 'Canon:AFImageWidth',
  'Canon:AFImageHeight', 'Canon:AFAreaXPositions', 'Canon:AFAreaYPositions', 'Canon:AFAreaWidths',
  'Canon:AFAreaHeights', 'Canon:AFAreaWidth', 'Canon:AFAreaHeight', 'Canon:AFPointsInFocus', 'Canon:AFPointsSelected',
  'Canon:PrimaryAFPoint'];

/** exiftool's numeric tags of the files, one record each, in order. */
function exiftoolTags(files, tags = AF_TAGS) {
  const json = execFileSync('exiftool', ['-q', '-j', '-n', '-G1', ...tags.map((t) => `-${t}`), ...files]).toString('utf8');
  return JSON.parse(json);
}

const list = (v) => (v === undefined ? [] : String(v).split(' ').map(Number));
const bit = (words, i) => ((words[i >> 4] || 0) >> (i & 15)) & 1;

/** A stored-frame centre in the upright frame of an EXIF orientation. */
function upright(x, y, orientation) {
  switch (orientation ?? 1) {
    case 1: return [x, y];
    case 3: return [1 - x, 1 - y];
    case 6: return [1 - y, x];
    case 8: return [y, 1 - x];
    default: throw new Error(`orientation ${orientation} is not covered`);
  }
}

/**
 * exiftool's in-focus and selected points as fractions of the upright image, with the
 * point index: selected from AFPointsSelected, else PrimaryAFPoint; y counts down from
 * the centre on models without "EOS" in the name.
 */
function theirPoints(e) {
  const n = e['Canon:NumAFPoints'];
  const xs = list(e['Canon:AFAreaXPositions']);
  const ys = list(e['Canon:AFAreaYPositions']);
  const widths = list(e['Canon:AFAreaWidths'] ?? e['Canon:AFAreaWidth']);
  const focus = list(e['Canon:AFPointsInFocus']);
  const selected = list(e['Canon:AFPointsSelected']);
  const primary = e['Canon:PrimaryAFPoint'];
  const yDown = !String(e['IFD0:Model']).includes('EOS');
  const pts = [];
  for (let i = 0; i < n; i++) {
    const isSelected = selected.length ? bit(selected, i) === 1 : primary === i;
    const inFocus = bit(focus, i) === 1;
    if (!(inFocus || isSelected) || (widths.length === n && widths[i] === 0)) continue;
    const sx = 0.5 + xs[i] / e['Canon:AFImageWidth'];
    const dy = ys[i] / e['Canon:AFImageHeight'];
    const [x, y] = upright(sx, yDown ? 0.5 + dy : 0.5 - dy, e['IFD0:Orientation']);
    pts.push({ index: i, x, y, selected: isSelected, focus: inFocus });
  }
  return pts;
}

/** True when exiftool names a point in focus. */
const anyInFocus = (e) => list(e['Canon:AFPointsInFocus']).some((w) => w !== 0);

module.exports = { hasExiftool, AF_TAGS, exiftoolTags, theirPoints, anyInFocus };
