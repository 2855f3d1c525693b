'use strict';
// A culling session in the desktop build, worked as a photographer does, by keys
// and clicks from the X server on a folder of 104 photos: the start in view mode,
// paging, a choice in the filter menu and the keys after it, keys behind the
// settings dialog and the change log, marking, deleting candidates before the
// shown photo and the shown photo itself, and a restart that reads the list
// file back; in English and in German nothing shows Japanese outside the file
// names and no control clips its label.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { startApp, waitFor, waitUntil } = require('./webdriver');
const { windowsOf } = require('./x11');
const { clickOn, focusWindow, pointAt, pressInPopup, pressKeys } = require('./x-input');
const { sessionFiles, sessionPhotos, writeSessionFolder } = require('../session-folder');
const { screenFaults } = require('../screen-faults');

const TIMEOUT = { timeout: 170000 };
const FOLDER = '撮影 2027';
const LIST = 'kivrana-favorites.txt';
const FILES = sessionFiles();
const PHOTOS = sessionPhotos();
const KEPT = [FOLDER, ...Object.keys(FILES), ...Object.keys(FILES).map((name) => name.replace(/\.[^.]+$/, '')),
  LIST, 'kivrana-favorites-copy.bat', 'kivrana-delete-to-trash.bat', 'お気に入り一覧.txt', '焦点 '];
const FAULTS = `return (${screenFaults})(arguments[0]);`;

const read = (app, script) => app.execute(`return ${script};`);
const shown = (app) => read(app, "document.getElementById('curName').textContent");
const textOf = (app, id) => app.execute('return document.getElementById(arguments[0]).textContent;', [id]);
const isShown = (app, id) => app.execute('return !document.getElementById(arguments[0]).hidden;', [id]);
const filterValue = (app) => read(app, "document.getElementById('filterSel').value");
/** Base names in a sidebar list, in its order. */
const listed = (app, list) => app.execute(`return [...document.querySelectorAll('#' + arguments[0] + ' .nm')]
  .map((el) => el.textContent.replace(/（.*$/, ''));`, [list]);

/** Presses each key and checks the photo shown after it. */
async function pressAndSee(app, steps) {
  for (const [key, want] of steps) {
    await pressKeys(app, key);
    assert.equal(await shown(app), want, `after ${key}`);
  }
}

/** The number of shown windows of the app: a menu open adds one. */
const windowCount = (app) => windowsOf(app.pid).length;

/** Opens the select menu with a click and leaves it by the keys (the menu holds the keyboard meanwhile). */
async function workMenu(app, selector, keys) {
  const before = windowCount(app);
  await clickOn(app, selector);
  await waitUntil(() => windowCount(app) > before, 10000, `the menu of ${selector}`);
  pressInPopup(...keys);
  await waitUntil(() => windowCount(app) === before, 10000, `the menu of ${selector} to close`);
}

/** Chooses an option of a select menu as the pointer and keyboard do: open it, step to the option, Enter. */
async function chooseInMenu(app, selector, value) {
  const [from, to] = await app.execute(`const sel = document.querySelector(arguments[0]);
    return [sel.selectedIndex, [...sel.options].findIndex((o) => o.value === arguments[1])];`, [selector, value]);
  const steps = Array(Math.abs(to - from)).fill(to > from ? 'Down' : 'Up');
  await workMenu(app, selector, [...steps, 'Return']);
  assert.equal(await waitFor(() => app.execute('return document.querySelector(arguments[0]).value;', [selector]), value), value);
}

/** Nothing on screen now shows Japanese outside the names, clips its label or lies outside its room. */
async function checkScreen(app, where) {
  assert.deepEqual(await app.execute(FAULTS, [{ kept: KEPT }]), { japanese: [], clipped: [], outside: [], covered: [] }, where);
}

/** The photo stage's share of the window. */
const stageShare = (app) => read(app, `(() => { const box = document.getElementById('stage').getBoundingClientRect();
  return (box.width * box.height) / (innerWidth * innerHeight); })()`);

/** Waits for the dialog to be open or closed; the message names which. */
async function dialogIs(app, id, open, why = '') {
  assert.equal(await waitFor(() => isShown(app, id), open, 5000), open, `${id} ${open ? 'open' : 'closed'} ${why}`);
}

/** View mode at the start: the top bar shows while the pointer is at the window's top edge. */
async function revealViewTopBar(app) {
  await pointAt(app, 400, 2);
  await waitUntil(() => read(app, "getComputedStyle(document.getElementById('viewTopBar')).opacity === '1'"), 10000, 'the view-mode top bar');
}

async function toSelectMode(app) {
  await revealViewTopBar(app);
  await clickOn(app, '#btnToSelect');
  await waitUntil(() => read(app, "!document.body.classList.contains('view-mode')"), 10000, 'select mode');
}

/** Runs the deletion dialog for good (the run button asks once more); checks the open dialog's screen when told where. */
async function deleteCandidates(app, total, where) {
  await app.execute("document.getElementById('btnDelBulk').scrollIntoView({ block: 'center' });");
  await clickOn(app, '#btnDelBulk');
  await dialogIs(app, 'delModal', true);
  if (where) await checkScreen(app, where);
  await clickOn(app, '#delModeDelete');
  await clickOn(app, '#btnDelRun');
  await waitUntil(() => read(app, "!document.getElementById('delWarn').hidden"), 5000, 'the warning');
  await clickOn(app, '#btnDelRun');
  await dialogIs(app, 'delModal', false, 'after the deletion');
  assert.equal(await waitFor(() => textOf(app, 'statTotal'), String(total), 30000), String(total));
}

async function photosShown(app, total) {
  assert.equal(await waitFor(() => textOf(app, 'statTotal'), String(total), 60000), String(total));
  await focusWindow(app);
}

test('a culling session by keys and clicks, in English and German', TIMEOUT, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrana-session-'));
  const dir = path.join(root, FOLDER);
  writeSessionFolder(dir);
  const launch = path.join(dir, 'IMG_0001.JPG');
  let app = await startApp({ args: [launch], env: { LANGUAGE: 'en_US' } });
  try {
    await photosShown(app, 104);
    assert.equal(await shown(app), 'IMG_0001.JPG');
    await revealViewTopBar(app);
    await checkScreen(app, 'English, view mode');
    await toSelectMode(app);
    await pressAndSee(app, [['Right', PHOTOS[1]], ['space', PHOTOS[2]], ['Next', PHOTOS[12]], ['Prior', PHOTOS[2]],
      ['End', PHOTOS[103]], ['Right', PHOTOS[0]], ['Left', PHOTOS[103]], ['Home', PHOTOS[0]]]);

    // a choice in the filter menu, then the keys page again
    await chooseInMenu(app, '#filterSel', 'raw');
    assert.equal(await shown(app), 'IMG_0081.DNG');
    await pressAndSee(app, [['Right', 'IMG_0082.DNG']]);
    // the RAW-only DNG is shown at its embedded preview's size
    await waitUntil(() => read(app, "document.getElementById('exifOverlay').textContent.includes('1024 × 683 px')"), 20000,
      'the size line of the DNG\'s preview, 1024 × 683 px');
    await chooseInMenu(app, '#filterSel', 'all');
    assert.equal(await shown(app), PHOTOS[0], 'another kind of photo starts at the first');
    await pressAndSee(app, [['Right', PHOTOS[1]]]);
    // the menu opened and left without a choice keeps the focus until the photo is clicked
    await workMenu(app, '#filterSel', ['Escape']);
    assert.equal(await read(app, 'document.activeElement.id'), 'filterSel');
    await clickOn(app, '#stage', { x: 300, y: 200 });
    await pressAndSee(app, [['Next', PHOTOS[11]], ['Home', PHOTOS[0]]]);
    assert.equal(await filterValue(app), 'all', 'the keys went to the photos, not the menu');

    // keys behind the settings dialog and the change log act on nothing; Escape closes them
    // (the brand badge is clicked on its name: it also holds the update button)
    for (const [opener, dialog] of [['#btnSettings', 'settingsModal'], ['#brandName', 'changelogModal']]) {
      await clickOn(app, opener);
      await dialogIs(app, dialog, true);
      await pressKeys(app, 'Right', 'Delete');
      assert.equal(await shown(app), PHOTOS[0], `→ behind ${dialog}`);
      assert.equal(await textOf(app, 'delCount'), '', `Delete behind ${dialog}`);
      await pressKeys(app, 'Escape');
      await dialogIs(app, dialog, false, 'after Escape');
    }

    // favourites, after a click on the photo: a JPEG, a portrait RAW pair, one under a Japanese name and a
    // JPEG by the button
    await clickOn(app, '#stage', { x: 300, y: 200 });
    await pressKeys(app, 'Insert');
    await pressAndSee(app, [['Next', PHOTOS[10]], ['Right', PHOTOS[11]], ['Right', PHOTOS[12]]]);
    await pressKeys(app, 'Return');
    await pressAndSee(app, [['End', PHOTOS[103]], ['Left', PHOTOS[102]], ['Left', PHOTOS[101]]]);
    await pressKeys(app, 'Insert');
    await pressAndSee(app, [['Prior', PHOTOS[91]], ['Prior', PHOTOS[81]], ['Prior', PHOTOS[71]]]);
    await clickOn(app, '#btnPick');
    // five candidates, IMG_0043 to IMG_0047, two of them with their NEF, then IMG_0056 shown
    await pressAndSee(app, [['Home', PHOTOS[0]], ['Next', PHOTOS[10]], ['Next', PHOTOS[20]], ['Next', PHOTOS[30]],
      ['Next', PHOTOS[40]], ['Right', PHOTOS[41]], ['Right', PHOTOS[42]]]);
    for (let i = 0; i < 5; i++) await pressAndSee(app, [['Delete', PHOTOS[42 + i]], ['Right', PHOTOS[43 + i]]]);
    await pressAndSee(app, [['Next', PHOTOS[57]], ['Left', PHOTOS[56]], ['Left', PHOTOS[55]]]);
    assert.equal(await shown(app), 'IMG_0056.JPG');
    assert.deepEqual(await listed(app, 'pickedList'), ['IMG_0001', 'IMG_0013', '夏の旅_02', 'IMG_0072']);
    assert.deepEqual(await listed(app, 'delList'), ['IMG_0043', 'IMG_0044', 'IMG_0045', 'IMG_0046', 'IMG_0047']);
    const listFile = 'IMG_0001.JPG\r\nIMG_0013.JPG\tIMG_0013.NEF\r\n夏の旅_02.jpg\r\nIMG_0072.JPG';
    const readList = () => (fs.existsSync(path.join(dir, LIST)) ? fs.readFileSync(path.join(dir, LIST), 'utf8') : null);
    assert.equal(await waitFor(readList, listFile), listFile);
    await checkScreen(app, 'English, select mode');
    assert.ok(await stageShare(app) >= 0.4, `the stage holds ${await stageShare(app)} of the window`);

    // deleting the five for good: the shown photo stays shown
    await deleteCandidates(app, 99, 'English, deletion dialog');
    assert.equal(await shown(app), 'IMG_0056.JPG', 'the shown photo survived and stays shown');
    const gone = ['IMG_0043.JPG', 'IMG_0043.NEF', 'IMG_0044.JPG', 'IMG_0045.JPG', 'IMG_0046.JPG', 'IMG_0047.JPG', 'IMG_0047.NEF'];
    assert.deepEqual(fs.readdirSync(dir).sort(), [...Object.keys(FILES).filter((name) => !gone.includes(name)), LIST].sort());
    await pressAndSee(app, [['Left', 'IMG_0055.JPG'], ['Prior', 'IMG_0040.JPG'], ['Next', 'IMG_0055.JPG']]);

    // the shown photo and the one before it deleted: the next one is shown
    await pressKeys(app, 'Delete');
    await pressAndSee(app, [['Right', 'IMG_0056.JPG']]);
    await pressKeys(app, 'Delete');
    await deleteCandidates(app, 97);
    assert.equal(await shown(app), 'IMG_0057.JPG', 'the next photo after the deleted shown one');
    assert.equal(fs.existsSync(path.join(dir, 'IMG_0056.JPG')) || fs.existsSync(path.join(dir, 'IMG_0055.JPG')), false);
    await pressAndSee(app, [['Left', 'IMG_0054.JPG'], ['Right', 'IMG_0057.JPG']]);
  } finally {
    await app.quit();
  }

  // the restart, in German: the favourites come back from the list file
  app = await startApp({ args: [launch], env: { LANGUAGE: 'de_DE' } });
  try {
    await photosShown(app, 97);
    await revealViewTopBar(app);
    await checkScreen(app, 'German, view mode');
    await toSelectMode(app);
    assert.deepEqual(await listed(app, 'pickedList'), ['IMG_0001', 'IMG_0013', 'IMG_0072', '夏の旅_02']);
    assert.deepEqual(await listed(app, 'delList'), []);
    await checkScreen(app, 'German, select mode');
    assert.ok(await stageShare(app) >= 0.4, `the stage holds ${await stageShare(app)} of the window`);
    await pressKeys(app, 'Delete');
    await app.execute("document.getElementById('btnDelBulk').scrollIntoView({ block: 'center' });");
    await clickOn(app, '#btnDelBulk');
    await dialogIs(app, 'delModal', true);
    await checkScreen(app, 'German, deletion dialog');
    await clickOn(app, '#btnDelCancel');
    await dialogIs(app, 'delModal', false);
    await clickOn(app, '#btnSettings');
    await dialogIs(app, 'settingsModal', true);
    await checkScreen(app, 'German, settings');
    await pressKeys(app, 'Escape');
    await dialogIs(app, 'settingsModal', false, 'after Escape');
    // no candidate left, so the window closes without asking
    await pressKeys(app, 'Delete');
    assert.equal(await textOf(app, 'delCount'), '');
  } finally {
    await app.quit();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
