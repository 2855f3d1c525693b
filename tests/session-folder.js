'use strict';
// The folder of a culling session, made of the camera fixtures under new names:
// 104 photos in name order, shot in runs of ten from one camera file each (each
// run shares its capture time, so it is a burst), portrait shots among them, a
// NEF beside every JPEG numbered …3 and …7, RAW-only DNG and CR3 files, and four
// photos under Japanese names at the end.
const fs = require('node:fs');
const path = require('node:path');
const { FIXTURES } = require('./fixtures');

const JPEG = path.join(FIXTURES, 'camera-jpeg');
const RAW = path.join(FIXTURES, 'raw');

/** The camera files of the runs of JPEGs, in shooting order; two are portrait. */
const RUNS = [
  'Canon_EOS_REBEL_T3i.jpg', 'Canon_EOS_7D.jpg', 'Olympus_PEN_E-P3.jpg', 'Nikon_D5000.jpg',
  'Panasonic_DMC-LC40.jpg', 'Sony_DSC-HX5V_2.jpg', 'Canon_PowerShot_S230.jpg', 'Nikon_D1X.jpg',
].map((name) => path.join(JPEG, name));
const PAIR_RAW = path.join(RAW, 'nikon-issue247-1.nef');
const DNG = path.join(RAW, 'canon_eos_6d.dng');
const CR3 = path.join(RAW, 'Canon-R6-pruned.CR3');
const JAPANESE = path.join(JPEG, 'FujiFilm_FinePixS1Pro_1.jpg');
const RUN_LENGTH = 10;

const imgName = (n) => `IMG_${String(n).padStart(4, '0')}`;

/** File name in the folder -> the fixture it is a copy of. */
function sessionFiles() {
  /** @type {Record<string, string>} */ const files = {};
  RUNS.forEach((source, run) => {
    for (let i = 1; i <= RUN_LENGTH; i++) {
      const n = run * RUN_LENGTH + i;
      files[`${imgName(n)}.JPG`] = source;
      if (n % 10 === 3 || n % 10 === 7) files[`${imgName(n)}.NEF`] = PAIR_RAW;
    }
  });
  const rawStart = RUNS.length * RUN_LENGTH;
  for (let i = 1; i <= RUN_LENGTH; i++) files[`${imgName(rawStart + i)}.DNG`] = DNG;
  for (let i = 1; i <= RUN_LENGTH; i++) files[`${imgName(rawStart + RUN_LENGTH + i)}.CR3`] = CR3;
  for (let i = 1; i <= 4; i++) files[`夏の旅_0${i}.jpg`] = JAPANESE;
  return files;
}

/** The photos in the view's name order: what the current-photo name shows (the JPEG of a pair). */
function sessionPhotos() {
  const names = Object.keys(sessionFiles());
  const bases = new Map();
  for (const name of names) {
    const base = name.replace(/\.[^.]+$/, '');
    const jpeg = /\.jpe?g$/i.test(name);
    if (!bases.has(base) || jpeg) bases.set(base, name);
  }
  return [...bases.keys()].sort().map((base) => bases.get(base));
}

/** Copies the session's files into dir (made when missing), writable as a camera card's files are. */
function writeSessionFolder(dir) {
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, source] of Object.entries(sessionFiles())) {
    fs.copyFileSync(source, path.join(dir, name));
    fs.chmodSync(path.join(dir, name), 0o644);
  }
}

module.exports = { sessionFiles, sessionPhotos, writeSessionFolder, RUN_LENGTH };
