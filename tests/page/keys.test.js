'use strict';
// The page's one key listener: the key map and which keys keep the browser's
// default, the working dialogs that take only Escape, typing fields, the
// empty view list, and the click rule that releases a button's focus.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openViewerPage, photoFiles } = require('./viewer-page');

/** The viewer with five photos and every action the keys reach replaced by a recorder. */
async function keysPage() {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg']));
  page.context.calls = [];
  // the burst-group actions may not be declared by the page yet: globals stand in
  page.context.goGroup = null;
  page.context.clearGroupFilter = null;
  page.run(`
    const rec = (name) => (...args) => { calls.push([name, ...args]); };
    go = rec('go'); goTo = rec('goTo'); toggleFav = rec('toggleFav'); toggleDelCand = rec('toggleDelCand');
    toggleFit = rec('toggleFit'); toggleOverlay = rec('toggleOverlay'); toggleAf = rec('toggleAf');
    toggleLoupe = rec('toggleLoupe'); zoomToFocus = rec('zoomToFocus'); rotateCurrent = rec('rotateCurrent');
    goGroup = rec('goGroup'); clearGroupFilter = rec('clearGroupFilter');`);
  return page;
}

/** Sends one keydown to the page's listener; returns what it called and whether the default was prevented. */
function press(page, key, extra = {}) {
  page.context.calls.length = 0;
  const event = { key, target: { tagName: 'BODY' }, prevented: false, preventDefault() { this.prevented = true; }, ...extra };
  page.get('onKeyDown')(event);
  page.settle();
  return { calls: page.context.calls.map((c) => [...c]), prevented: event.prevented };
}

test('navigation, marks and group jumps keep the browser from acting too; view keys and other keys do not', async () => {
  const page = await keysPage();
  const prevented = ['ArrowRight', ' ', 'ArrowLeft', 'Backspace', 'PageDown', 'PageUp', 'Home', 'End', 'Insert', 'Enter',
    'Delete', 'g', 'G'];
  const passedOn = ['f', 'F', 'i', 'I', 'a', 'A', 'l', 'L', 'z', 'Z', 'r', 'R'];
  for (const key of prevented) assert.equal(press(page, key).prevented, true, JSON.stringify(key));
  for (const key of passedOn) assert.equal(press(page, key).prevented, false, key);
  // ignored keys run nothing and keep their default
  for (const key of ['x', 'ArrowUp', 'ArrowDown', 'Tab', 'F5', 'Shift', 'constructor', 'toString']) {
    assert.deepEqual(press(page, key), { calls: [], prevented: false }, key);
  }
  // modifiers are not examined
  assert.equal(press(page, 'f', { ctrlKey: true }).calls.length, 1);
  assert.equal(press(page, 'a', { altKey: true, metaKey: true }).calls.length, 1);
});

test('Escape clears a burst-group filter and otherwise leaves the browser its own handling', async () => {
  const page = await keysPage();
  assert.deepEqual(press(page, 'Escape'), { calls: [], prevented: false });
  page.run('groupFilter = 0');
  assert.deepEqual(press(page, 'Escape'), { calls: [['clearGroupFilter']], prevented: true });
});

test('every open modal dialog takes Escape only, also with no photo loaded', async () => {
  const dialogs = ['feedbackModal', 'bulkModal', 'delModal', 'settingsModal', 'changelogModal'];
  for (const id of dialogs) {
    const page = await keysPage();
    page.el(id).hidden = false;
    for (const key of ['ArrowRight', 'Delete', 'Insert', 'PageDown', 'f']) {
      assert.deepEqual(press(page, key), { calls: [], prevented: false }, `${id}: ${key} does nothing behind it`);
    }
    assert.deepEqual(press(page, 'Escape'), { calls: [], prevented: true }, id);
    assert.equal(page.el(id).hidden, true, `${id} closed by Escape`);
    assert.deepEqual(press(page, 'ArrowRight').calls, [['go', 1]], `${id}: keys act again once closed`);

    const empty = openViewerPage();
    empty.context.calls = [];
    empty.el(id).hidden = false;
    assert.equal(press(empty, 'Escape').prevented, true);
    assert.equal(empty.el(id).hidden, true, `${id} closes with no photo loaded`);
  }
});

test('Escape closes the dialog on top: the change log opened from the settings first, then the settings', async () => {
  const page = await keysPage();
  page.el('settingsModal').hidden = false;
  page.el('changelogModal').hidden = false;
  press(page, 'Escape');
  assert.deepEqual([page.el('changelogModal').hidden, page.el('settingsModal').hidden], [true, false]);
  assert.deepEqual(press(page, 'ArrowRight').calls, [], 'the settings still hold the keys');
  press(page, 'Escape');
  assert.equal(page.el('settingsModal').hidden, true);
  assert.deepEqual(press(page, 'ArrowRight').calls, [['go', 1]]);
});

test('typing fields keep their keys; an empty view list ignores every shortcut', async () => {
  const page = await keysPage();
  for (const tagName of ['INPUT', 'SELECT', 'TEXTAREA']) {
    for (const key of ['ArrowRight', 'Delete', 'f', ' ']) {
      assert.deepEqual(press(page, key, { target: { tagName } }), { calls: [], prevented: false }, `${tagName} ${key}`);
    }
  }
  assert.deepEqual(press(page, 'ArrowRight', { target: { tagName: 'BUTTON' } }).calls, [['go', 1]]);
  page.run('viewList = []');
  for (const key of ['ArrowRight', 'Insert', 'f', 'Escape', 'Home']) {
    assert.deepEqual(press(page, key), { calls: [], prevented: false }, key);
  }
});

test('the real actions: arrows wrap, End reaches the last photo, Insert marks the shown photo', async () => {
  const page = openViewerPage();
  await page.openPhotos(photoFiles(['a.jpg', 'b.jpg', 'c.jpg']));
  page.context.calls = [];
  press(page, 'ArrowLeft');
  assert.equal(page.el('curName').textContent, 'c.jpg');
  press(page, ' ');
  assert.equal(page.el('curName').textContent, 'a.jpg');
  press(page, 'End');
  assert.equal(page.el('curName').textContent, 'c.jpg');
  press(page, 'Insert');
  assert.equal(page.get('picked').has('c'), true);
  press(page, 'Enter');
  assert.equal(page.get('picked').has('c'), false);
  press(page, 'Delete');
  assert.equal(page.get('delCand').has('c'), true);
});

test('a click inside the focused button releases the focus; other clicks leave it', async () => {
  const page = openViewerPage();
  const onClick = page.get('onDocumentClick');
  const button = { blurred: 0, blur() { this.blurred += 1; } };
  const inside = { closest: (sel) => (sel === 'button' ? button : null) };
  page.fakes.document.activeElement = button;
  onClick({ target: inside });
  assert.equal(button.blurred, 1);
  page.fakes.document.activeElement = null;
  onClick({ target: inside });
  onClick({ target: { closest: () => null } });
  onClick({ target: null });
  assert.equal(button.blurred, 1);
});

test('a choice in a menu outside the dialogs, or a press on the photo, gives the focus back; dialog menus keep it', () => {
  const page = openViewerPage();
  const control = (tagName, inDialog) => ({
    tagName, blurred: 0, blur() { this.blurred += 1; },
    closest: (sel) => (sel === '.modal-backdrop' && inDialog ? {} : null),
  });
  const onChange = page.get('onDocumentChange');
  const cases = [['SELECT', false, 1], ['SELECT', true, 0], ['INPUT', false, 0]];
  for (const [tagName, inDialog, blurred] of cases) {
    const target = control(tagName, inDialog);
    page.fakes.document.activeElement = target;
    onChange({ target });
    assert.equal(target.blurred, blurred, `${tagName} in a dialog: ${inDialog}`);
  }

  const menu = control('SELECT', false);
  page.fakes.document.activeElement = menu;
  const press = { target: { closest: () => null }, prevented: false, preventDefault() { this.prevented = true; } };
  page.get('onStageMouseDown')(press);
  assert.deepEqual([menu.blurred, press.prevented], [1, true], 'released, and still no focus change or caret');
});

test('the key help pairs the ten-photo keys in the order its text reads: forward, then back', async () => {
  const markup = fs.readFileSync(path.join(__dirname, '../../page/index.html'), 'utf8');
  const row = /<span>((?:<kbd>[^<]+<\/kbd>[^<]*)+)<\/span><span>10枚送り／戻し<\/span>/.exec(markup);
  assert.ok(row, 'the row is in the key help');
  const caps = [...row[1].matchAll(/<kbd>([^<]+)<\/kbd>/g)].map((m) => m[1]);
  const page = await keysPage();
  assert.deepEqual(caps.map((key) => press(page, key).calls), [[['go', 10]], [['go', -10]]], caps.join(' / '));
});

test('the input listeners of document, window, image and stage are added once each', () => {
  const page = openViewerPage();
  const targets = { document: page.fakes.document, window: page.fakes.window, mainImg: page.el('mainImg'),
    stage: page.el('stage') };
  const types = () => Object.fromEntries(Object.entries(targets).map(([name, target]) => [name,
    Object.entries(target.listeners).filter(([, list]) => list.length).map(([type, list]) => `${type}×${list.length}`)
      .sort()]));
  assert.deepEqual(types(), {
    // each user action once more, seen first so that background work gives way
    // the window drag and the hover zones of view mode are not input listeners either
    document: ['change×1', 'click×2', 'dragleave×1', 'dragover×1', 'drop×1', 'keydown×2', 'mousemove×1', 'pointercancel×1',
      'pointerdown×1', 'pointermove×1', 'pointerup×1', 'wheel×1'],
    window: ['load×1', 'pagehide×1', 'resize×1', 'unhandledrejection×1'],
    mainImg: ['dragstart×1', 'load×1'],
    stage: ['dblclick×1', 'mousedown×1', 'pointercancel×1', 'pointerdown×2', 'pointermove×1', 'pointerup×1',
      'touchend×1', 'touchstart×1', 'wheel×1'],
  });
  assert.equal(page.el('btnFit').listeners.click.length, 1, 'button clicks are not input listeners');
});
