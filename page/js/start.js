// Page start-up: wires every part of the page, restores the saved settings and,
// in the desktop build, asks the host for its memory and the launch photo.
// The element references, tables and variables are in place as the modules load.

import { startLog } from './core/log.js';
import { desktopMode } from './host/bridge.js';
import { applyLang } from './i18n/language.js';
import { startI18nObserver } from './i18n/page-text.js';
import { applyFontSize, initSettingsUI } from './i18n/settings-ui.js';
import { setAppMode, syncViewChrome } from './layout/modes.js';
import { initSidebarSections } from './layout/panels.js';
import { wireBurstJumps } from './library/bursts.js';
import { initSortFilterUI, wireCompositionFilter } from './library/controls.js';
import { updateStats } from './library/counters.js';
import { restoreLanguageAndSort, restoreViewSettings } from './library/settings-restore.js';
import { wireBulkCopy } from './marks/bulk-copy.js';
import { wireDeleteDialog } from './marks/delete-dialog.js';
import { wireMarks } from './marks/list-actions.js';
import { applyCacheProfile, askHostMemory } from './pipeline/tiers.js';
import { openLaunchFolder } from './sources/folder-load.js';
import { wireDropTarget, wireSources } from './sources/pickers.js';
import { wireImageLoad, wireNavigation } from './viewer/display.js';
import { wireZoomAndInput } from './viewer/input.js';
import { updateLoupe } from './viewer/loupe.js';
import { wireAfOpacity } from './viewer/markers.js';

/** The one call of the entry module; runs in one pass, no wait interrupts it. */
export function startPage() {
  startLog();

  wireSources();
  wireCompositionFilter();
  wireDropTarget();
  wireNavigation();
  wireMarks();
  wireBulkCopy();
  wireDeleteDialog();
  wireAfOpacity();
  wireBurstJumps();
  if (desktopMode) {
    document.body.classList.add('desktop');
    setAppMode('select');
  }
  wireImageLoad();
  wireZoomAndInput();

  // Both run up to their first wait for the host and resume after start-up.
  if (desktopMode) {
    askHostMemory();
    openLaunchFolder();
  }

  restoreLanguageAndSort();
  initSidebarSections();
  initSettingsUI();
  initSortFilterUI();
  applyFontSize();
  startI18nObserver();
  applyLang();

  restoreViewSettings();
  syncViewChrome();

  applyCacheProfile();
  updateStats();
  updateLoupe();
}
