// Browser sources: the folder picker, the file inputs and a drop.

import { isPhotoName } from '../core/extensions.js';
import { $, click } from '../core/dom.js';
import { desktopMode } from '../host/bridge.js';
import {
  autoLoadFavListFromFile, autoLoadFavListFromFolder, findFavListFile, flushFavListSave, preloadFavFromFile,
  preloadFavListFromFolder,
} from '../marks/list-file.js';
import { followPickedFolder } from '../marks/sets.js';
import { openViaDesktopDialog } from './folder-load.js';
import { loadEntries } from './replace-source.js';
import { desktopLoadToken, endStagedLoad, openedFolder, setRoot, setRootWritable } from '../library/opened-source.js';

/** Path below the chosen folder with "\" between folders; the bare name otherwise. */
function relFromFile(file) {
  const rel = file.webkitRelativePath;
  if (!rel) return file.name;
  return rel.split('/').slice(1).join('\\');
}

/** The runtime's file handles can write (a writable stream). */
function fsWriteSupported() {
  return typeof FileSystemFileHandle !== 'undefined' &&
    typeof FileSystemFileHandle.prototype.createWritable === 'function';
}

/** Opens a folder with the picker of the build; the folder input where the picker fails. */
async function openViaDirectoryPicker() {
  if (desktopMode) {
    openViaDesktopDialog();
    return;
  }
  if (typeof window.showDirectoryPicker === 'function') {
    try {
      await openPickedFolder();
      return;
    } catch (err) {
      if (err && err.name === 'AbortError') return;
    }
  }
  setRootWritable(false);
  const input = $('fileInput');
  if (input) input.click();
}

async function openPickedFolder() {
  const writable = fsWriteSupported();
  const handle = await window.showDirectoryPicker({ mode: writable ? 'readwrite' : 'read' });
  flushFavListSave();
  endStagedLoad();
  const token = desktopLoadToken;
  setRoot(handle, writable, null);
  await preloadFavListFromFolder();
  const folder = openedFolder;
  const entries = [];
  for (const listed of await folder.list()) {
    if (isPhotoName(listed.name)) entries.push({ file: await folder.read(listed), handle: listed.handle, relPath: listed.name });
  }
  await followPickedFolder(handle);
  // A drop or an input made while the folder was listed has replaced the source.
  if (token !== desktopLoadToken) return;
  loadEntries(entries, handle.name);
  autoLoadFavListFromFolder();
}

/** The inputs and a drop: the list file first, then the photos. */
async function openGivenFiles(files, label) {
  flushFavListSave();
  endStagedLoad();
  setRoot(null, false, null);
  const listFile = findFavListFile(files);
  if (listFile) await preloadFavFromFile(listFile);
  loadEntries(files.map((file) => ({ file, handle: null, relPath: relFromFile(file) })), label);
  if (listFile) autoLoadFavListFromFile(listFile);
}

function takeInputFiles(input) {
  const files = Array.from(input.files || []);
  input.value = '';
  return files;
}

/**
 * Only the files directly in the chosen folder: a photo of a sub-folder (the
 * copy subfolder above all) would otherwise pair with the original of its name.
 */
function onFolderInput(event) {
  const files = takeInputFiles(event.target);
  const first = files.length ? String(files[0].webkitRelativePath || '') : '';
  const label = first ? first.split('/')[0] : '';
  const own = files.filter((f) => String(f.webkitRelativePath || '').split('/').length <= 2);
  openGivenFiles(own, label);
}

function onFilesInput(event) {
  openGivenFiles(takeInputFiles(event.target), '選択したファイル');
}

export function wireDropTarget() {
  const zone = $('dropzone');
  const setOver = (on) => { if (zone) zone.classList.toggle('over', on); };
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    setOver(true);
  });
  document.addEventListener('dragleave', () => setOver(false));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    setOver(false);
    const files = Array.from((event.dataTransfer && event.dataTransfer.files) || []);
    if (files.length) openGivenFiles(files, 'ドロップしたファイル');
  });
}

export function wireSources() {
  for (const id of ['btnPickDir', 'btnCornerFolder', 'btnVFolder', 'btnEmptyViewFolder']) {
    click(id, () => { openViaDirectoryPicker(); });
  }
  click('btnPickFallback', () => { const input = $('fileInputMulti'); if (input) input.click(); });
  const folderInput = $('fileInput');
  if (folderInput) folderInput.addEventListener('change', onFolderInput);
  const filesInput = $('fileInputMulti');
  if (filesInput) filesInput.addEventListener('change', onFilesInput);
}
