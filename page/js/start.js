// Page start-up: wires every part of the page, restores the saved settings and,
// in the desktop build, asks the host for its memory and the launch photo.

import {
  initSortFilterUI, loadKV, restoreSortSettings, startLog, updateStats, wireCompositionFilter,
} from './library.js';
import { wireMarks } from './marks.js';
import { applyCacheProfile, askHostMemory, restoreCacheMode } from './pipeline.js';
import { desktopMode, openLaunchFolder, wireDropTarget, wireSources } from './sources.js';
import { wireViewer } from './viewer.js';

/** The one call of the entry module; the element references are in place when it runs. */
export function startPage() {
  startLog();
  wireSources();
  wireCompositionFilter();
  wireDropTarget();
  wireViewer();
  wireMarks();
  restoreSortSettings(loadKV());
  initSortFilterUI();
  restoreCacheMode(loadKV());
  applyCacheProfile();
  updateStats();
  if (desktopMode) {
    askHostMemory();
    openLaunchFolder();
  }
}
