'use strict';
// A writable photo folder for the browser build: an origin-private folder
// that the page's folder picker hands out, filled with real camera files.
const fs = require('node:fs');
const path = require('node:path');
const { FIXTURES } = require('../fixtures');

const LIST = 'kivrana-favorites.txt';

/**
 * Init script source that makes the folder picker hand out the origin-private folder `name`.
 * @param {string} name
 */
function pickerOver(name) {
  return `window.showDirectoryPicker = async () => (await navigator.storage.getDirectory())
    .getDirectoryHandle(${JSON.stringify(name)}, { create: true });`;
}

/**
 * Writes the files into the origin-private folder `name`.
 * @param {Record<string, string>} files file name in the folder -> source file path
 */
function fillFolder(page, name, files) {
  const contents = Object.entries(files).map(([file, source]) => [file, fs.readFileSync(source).toString('base64')]);
  return page.evaluate(async ([folder, list]) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
    for (const [file, b64] of list) {
      const stream = await (await dir.getFileHandle(file, { create: true })).createWritable();
      await stream.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
      await stream.close();
    }
  }, [name, contents]);
}

/** The list file's bytes as hex, or null while it does not exist. */
function listFileHex(page, name) {
  return page.evaluate(async ([folder, list]) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
    try {
      const file = await (await dir.getFileHandle(list)).getFile();
      return [...new Uint8Array(await file.arrayBuffer())].map((b) => b.toString(16).padStart(2, '0')).join('');
    } catch (_) {
      return null;
    }
  }, [name, LIST]);
}

/** Polls the list file until it holds want (hex); its last bytes when time runs out. */
async function waitForListFile(page, name, want, ms = 5000) {
  const end = Date.now() + ms;
  let got = await listFileHex(page, name);
  while (got !== want && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    got = await listFileHex(page, name);
  }
  return got;
}

const hex = (text) => Buffer.from(text, 'utf8').toString('hex');

/** Maps folder names to files of a fixture folder. */
const fromFixtures = (dir, names) =>
  Object.fromEntries(Object.entries(names).map(([file, source]) => [file, path.join(dir, source)]));

// A folder of real camera files, one of them under a Japanese name with a blank:
// a JPEG with its RAW, a RAW-only photo and a JPEG-only one.
const CAMERA_FOLDER = fromFixtures(path.join(FIXTURES, 'reduced'), {
  'DNG.dng': 'DNG.dng',
  'Nikon.jpg': 'Nikon.jpg',
  'Nikon.nef': 'Nikon.nef',
  '夏 の旅.jpg': 'Canon.jpg',
});

module.exports = { pickerOver, fillFolder, listFileHex, waitForListFile, hex, fromFixtures, CAMERA_FOLDER };
