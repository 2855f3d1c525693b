// Page start-up: wires every part of the page, restores the saved settings and,
// in the desktop build, asks the host for its memory and the launch photo.

import { startLog } from './core/log.js';
import { desktopMode } from './host/bridge.js';
import { wireBurstJumps } from './library/bursts.js';
import { initSortFilterUI, wireCompositionFilter } from './library/controls.js';
import { updateStats } from './library/counters.js';
import { restoreSortSettings } from './library/records.js';
import { loadKV } from './library/settings.js';
import { wireBulkCopy } from './marks/bulk-copy.js';
import { wireMarks } from './marks/list-actions.js';
import { wireFilmstrip } from './pipeline/filmstrip.js';
import { applyCacheProfile, askHostMemory, restoreCacheMode } from './pipeline/tiers.js';
import { openLaunchFolder } from './sources/folder-load.js';
import { wireDropTarget, wireSources } from './sources/pickers.js';
import { wireViewer } from './viewer/display.js';
import { restoreAfSettings, wireAfOpacity } from './viewer/markers.js';
import { restoreOverlaySetting } from './viewer/overlay.js';

/** The one call of the entry module; the element references are in place when it runs. */
export function startPage() {
  startLog();
  wireSources();
  wireCompositionFilter();
  wireDropTarget();
  wireViewer();
  wireFilmstrip();
  wireAfOpacity();
  wireBurstJumps();
  wireMarks();
  wireBulkCopy();
  restoreSortSettings(loadKV());
  initSortFilterUI();
  restoreCacheMode(loadKV());
  restoreAfSettings(loadKV());
  restoreOverlaySetting(loadKV());
  applyCacheProfile();
  updateStats();
  if (desktopMode) {
    askHostMemory();
    openLaunchFolder();
  }
}
