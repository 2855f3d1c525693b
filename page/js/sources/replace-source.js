// The one entry into the photo library: a new source replaces the loaded one
// (every part resets itself), and a staged load merges the files read since.

import { $, hideElement } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { toast } from '../i18n/toast.js';
import { desktopMode } from '../host/bridge.js';
import { updateStats } from '../layout/counters.js';
import { FIRST_LOAD, endByteLoad } from '../library/background.js';
import { resetBursts } from '../library/bursts.js';
import { renderPlaces, resetPlaces } from '../library/places.js';
import { items, mergeItems } from '../library/records.js';
import { resetScan, scanToken } from '../library/scan-state.js';
import { applyFilter, current, resetLibrary } from '../library/view-list.js';
import { showCopyNotice } from '../marks/copy-notice.js';
import { carryOverMarks, resetMarks } from '../marks/sets.js';
import { resetMetadata } from '../metadata/read.js';
import { resetPipeline } from '../pipeline/reset.js';
import { forgetFilmSig } from '../pipeline/filmstrip.js';
import { scanGps } from '../pipeline/scan.js';
import { rootHandle, rootPath, rootWritable, setSourceLabel } from '../library/opened-source.js';
import { resetViewer } from '../viewer/display.js';
import { cancelResCheck } from '../viewer/resolution.js';
import { updateTopName } from '../viewer/top-name.js';
import { zoomState } from '../viewer/zoom.js';

/** @typedef {import('../library/records.js').FileEntry} FileEntry */

function showEmptySource() {
  toast('JPG／RAWの写真が見つかりませんでした', true);
  document.body.classList.remove('has-files');
  for (const id of ['stage', 'underbar', 'hSplit', 'filmstrip']) hideElement(id);
  updateStats();
  renderPlaces();
}

/**
 * Replaces the loaded source with the photos of entries.
 * @param {FileEntry[]} entries
 * @param {string} label folder label for the top bar, may be empty
 * @param {number} [announced] photo count for the opening message (a staged load's folder total)
 * @param {string|null} [startKey] the photo shown first when it is among them (a staged load's start photo)
 */
export function loadEntries(entries, label, announced, startKey = null) {
  endByteLoad();
  resetPipeline();
  cancelResCheck();
  forgetFilmSig();
  resetLibrary(entries);
  resetMarks();
  resetMetadata();
  resetViewer();
  resetPlaces();
  resetBursts();
  resetScan();

  const count = items.length;
  setSourceLabel(label ? `${label}（${count}枚）` : '');
  if (!desktopMode) logOp(`フォルダ／写真を開いた：${count}枚`);
  updateTopName();
  if (!count) {
    showEmptySource();
    return;
  }
  if ((rootHandle && rootWritable) || rootPath) hideElement('copyNotice');
  else showCopyNotice();
  applyFilter(startKey);

  const shown = announced || count;
  toast(shown > FIRST_LOAD
    ? `${shown}枚を開きました（最初の数枚から使えます。残りは裏で読み込みます）`
    : `${shown}枚を読み込みました（RAWペアはJPG表示に集約）`);
  scanGps(scanToken);
}

/**
 * Merges the files read since the last merge into items: shown photos keep
 * their records (and gain the files read since), new photos take their marks
 * from the ledgers, and the current photo, zoom and pan stay.
 * @param {FileEntry[]} entries
 * @param {string} label
 */
export function mergeLoadedEntries(entries, label) {
  const cur = current();
  const keepKey = cur ? cur.key : undefined;
  const { added, joined } = mergeItems(entries);
  for (const item of added) carryOverMarks(item);
  // A file joining a shown photo changes its composition: the view and counts follow.
  if (!added.length && !joined) return;
  setSourceLabel(`${label}（${items.length}枚）`);
  const zoom = zoomState();
  // The list's redraw shows the photo at fit; the zoom and pan come back after it.
  applyFilter(keepKey, zoom.s !== 1 ? zoom : undefined);
  updateTopName();
}
