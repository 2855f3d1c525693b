// Page start-up: wires every part of the page, restores the saved settings and,
// in the desktop build, continues with the host's memory and the launch photo.
// The element references, tables and variables are in place as the modules load.

import { follow, on } from './core/changes.js';
import { startLog } from './core/log.js';
import { desktopMode } from './host/bridge.js';
import { closeChangelog } from './i18n/changelog.js';
import { startI18nObserver } from './i18n/page-text.js';
import { updateStats } from './layout/counters.js';
import { syncViewChrome, wireModes } from './layout/modes.js';
import { refreshAfterPanelResize } from './layout/panel-sizes.js';
import { syncSplitter } from './layout/panels.js';
import { initSidebarSections } from './layout/side-sections.js';
import { initPanelSplitters } from './layout/splitters.js';
import { syncViewLoadIndicator } from './layout/view-hover.js';
import { updateLoadIndicator } from './library/background.js';
import { renderBursts, wireBurstJumps } from './library/bursts.js';
import { initSortFilterUI, wireCompositionFilter } from './library/controls.js';
import { renderPlaces } from './library/places.js';
import { current } from './library/view-list.js';
import { closeBulkDialog, wireBulkCopy } from './marks/bulk-copy.js';
import { closeDelDialog, wireDeleteDialog } from './marks/delete-dialog.js';
import { wireMarks } from './marks/list-actions.js';
import { renderFilmstrip, revealCurrentTileSoon, syncFilmActive, wireFilmstrip } from './pipeline/filmstrip.js';
import { preloadAround } from './pipeline/preload.js';
import { applyCacheProfile } from './pipeline/tiers.js';
import { wireDropTarget, wireSources } from './sources/pickers.js';
import { wireCloseButton } from './services/close-guard.js';
import { initDesktop } from './services/desktop-start.js';
import { applyFontSize, closeSettings, initSettingsUI } from './settings/dialog.js';
import { applyLang } from './settings/language.js';
import { restoreLanguageAndSort, restoreViewSettings } from './settings/restore.js';
import { closeFeedbackDialog, wireFeedback } from './services/feedback.js';
import { redrawCurrent, wireImageLoad, wireNavigation } from './viewer/display.js';
import { wireZoomAndInput } from './viewer/input.js';
import { landingPending } from './viewer/key-passing.js';
import { updateLoupe } from './viewer/loupe.js';
import { wireAfOpacity } from './viewer/markers.js';
import { showExifLoading } from './viewer/overlay.js';
import { readShownMetadata } from './viewer/shown-metadata.js';
import { updateTopName } from './viewer/top-name.js';

/** The modal dialogs, top first: a later dialog in the document lies over an earlier one. */
const BLOCKING_DIALOGS = /** @type {[string, () => void][]} */ ([
  ['changelogModal', () => closeChangelog()],
  ['settingsModal', () => closeSettings()],
  ['feedbackModal', () => closeFeedbackDialog()],
  ['delModal', () => closeDelDialog()],
  ['bulkModal', () => closeBulkDialog()],
]);

/** @typedef {import('./core/changes.js').ShownKind} ShownKind */

/** The views' part of an announced change, in the order of their pass. */
export function wireChanges() {
  on('viewList', () => renderFilmstrip());
  on(['current', 'viewList', 'marks'], redrawCurrent);
  on(['current', 'viewList', 'marks'], () => syncSplitter());
  on(['current', 'viewList', 'marks'], () => updateStats());
  on('settings', () => syncViewChrome());
  on('panels', () => refreshAfterPanelResize());
  on('progress', () => {
    renderBursts();
    renderPlaces();
    updateLoadIndicator();
    syncViewLoadIndicator();
  });
  followTheDisplay();
}

/** The views that follow what the display drew, at once inside its pass and in this order. */
function followTheDisplay() {
  follow('shown', () => updateTopName());
  follow('shown', (/** @type {ShownKind} */ kind) => {
    if (kind === 'none') return;
    syncFilmActive();
    if (kind !== 'redrawn') revealCurrentTileSoon();
  });
  follow('shown', (/** @type {ShownKind} */ kind) => {
    // While passing presses go on, their pause preloads; a list rebuilt under the same photo is
    // no press, so its neighbours are wanted at once.
    if (kind !== 'none' && !landingPending()) preloadAround(kind === 'kept' ? 0 : undefined);
  });
  follow('shown', (/** @type {ShownKind} */ kind) => {
    if (kind !== 'kept') updateLoupe();
  });
  follow('shown', (/** @type {ShownKind} */ kind) => {
    if (kind === 'kept' || kind === 'none') return;
    showExifLoading(current());
    readShownMetadata(current());
  });
}

/** The one call of the entry module; runs in one pass, no wait interrupts it. */
export function startPage() {
  startLog();
  wireChanges();

  wireFeedback();
  wireSources();
  wireCompositionFilter();
  wireDropTarget();
  wireNavigation();
  wireFilmstrip();
  wireMarks();
  wireBulkCopy();
  wireDeleteDialog();
  wireAfOpacity();
  wireBurstJumps();
  // the desktop build's body class and first mode come with the mode wiring
  wireModes();
  wireCloseButton();
  wireImageLoad();
  wireZoomAndInput(BLOCKING_DIALOGS);
  initPanelSplitters();

  // Runs up to its first wait for the host and resumes after start-up.
  if (desktopMode) {
    initDesktop();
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
