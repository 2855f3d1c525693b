'use strict';
// The generated Pentax lens table: its keys by series, the telling rows, and the committed source table.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, loadPage } = require('./harness.js');

const PENTAX_LENS_TYPES = loadPage(['makernotes/pentax-lenses']).get('PENTAX_LENS_TYPES');
const SOURCE = path.join(ROOT, 'page', 'lens-names', 'pentax-lens-types.tsv');

/** "0, 17–36, 38" → [0, 17, 18, …, 36, 38] */
const models = (list) => list.split(', ').flatMap((part) => {
  const [from, to = from] = part.split('–').map(Number);
  return Array.from({ length: to - from + 1 }, (_, i) => from + i);
});

const SERIES = [
  [0, '0'], [1, '0'], [2, '0'],
  [3, '0, 17–36, 38–42, 44, 46, 50–53, 247, 248, 250–255'],
  [4, '1–3, 6–10, 12, 15, 16, 19–29, 34–39, 41, 43–47, 49, 51, 52, 55, 56, 75, 214, 229–231, 237, 239, 242–254'],
  [5, '1–16, 98'], [6, '1–10, 13, 14'],
  [7, '0, 58, 75, 201–208, 212–214, 216–218, 220–231, 233–236, 238, 241–244'],
  [8, '0, 3, 4, 6–8, 11–18, 20–25, 27–34, 59–67, 195–200, 209–211, 215, 226, 227, 232, 234, 235, 241, 242, 255'],
  [9, '0, 3, 24, 39, 247'], [10, '0'], [11, '1–5, 7–12, 14, 16, 17, 21'], [13, '18–20, 253, 254'], [20, '0'],
  [21, '0–2, 6–8, 233'], [22, '3–5'], [31, '1, 4, 5, 8'],
];

const TELLING = [
  [0, 'M-42 or No Lens'], [256, 'K or M Lens'], [512, 'A Series Lens'], [768, 'Sigma'],
  [791, 'smc PENTAX-F 100-300mm F4.5-5.6 or Sigma Lens'], [812, 'Sigma or Tamron Lens (3 44)'],
  [1023, 'Sigma Lens (3 255)'], [1266, 'smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM (SDM unused)'],
  [2290, 'smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM'], [2304, '645 Manual Lens'], [2818, 'smc PENTAX-FA 645 45mm F2.8'],
  [5120, 'Pentax Q Manual Lens (Q, Q10)'], [5377, '01 Standard Prime 8.5mm F1.9'], [7937, '18.3mm F2.8'],
];

test('the lens table holds exactly the 265 listed keys and the telling names', () => {
  const keys = SERIES.flatMap(([series, list]) => models(list).map((model) => series * 256 + model));
  assert.equal(keys.length, 265);
  assert.deepEqual([...PENTAX_LENS_TYPES.keys()].sort((a, b) => a - b), keys);
  for (const [key, name] of TELLING) assert.equal(PENTAX_LENS_TYPES.get(key), name, `key ${key}`);
  assert.equal(PENTAX_LENS_TYPES.has(3 * 256 + 37), false);
});

test('the lens table is the committed source table, row for row', () => {
  const rows = fs.readFileSync(SOURCE, 'utf8').split('\n').slice(1).filter((line) => line.trim() !== '')
    .map((line) => line.split('\t')).map(([key, , , name]) => [Number(key), name]);
  assert.deepEqual([...PENTAX_LENS_TYPES].map(([key, name]) => [key, name]), rows);
});
