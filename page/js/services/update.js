// The update button: the silent check at start, the check by hand, and the
// install of a found version, which ends in a restart.

import { $ } from '../core/dom.js';
import { logOp } from '../core/log.js';
import { desktopMode, T } from '../host/bridge.js';
import { flushBeforeClose, readyToClose } from './close-guard.js';
import { dlgConfirm, dlgMessage } from './dialogs.js';

const CHECK_TITLE = 'アップデート確認';
const CHECK_FAILED = 'アップデートの確認に失敗しました。ネットワーク接続を確認して、もう一度お試しください。';

/** @type {HostUpdate|null} the update the last successful check found; never cleared */
export let pendingUpdate = null;
/** @type {string|null} the running program's version as the host reports it; once read it stays */
export let currentVersion = null;
/** Set while a click's flow runs; another click meanwhile does nothing. */
let buttonFlowRunning = false;

/** The update service when it offers its check, else null. */
function updateService() {
  const updater = T && T.updater;
  return updater && typeof updater.check === 'function' ? updater : null;
}

/** A non-empty version text from ask, else null; a failure is null too. */
async function versionFrom(ask) {
  try {
    const version = await ask();
    return typeof version === 'string' && version !== '' ? version : null;
  } catch (_) {
    return null;
  }
}

/** @returns {Promise<string|null>} the host's version; asked again on the next call while unknown */
export async function fetchCurrentVersion() {
  if (currentVersion) return currentVersion;
  if (!desktopMode || !T) return null;
  const { app, invoke } = T;
  const version = (app && typeof app.getVersion === 'function' ? await versionFrom(() => app.getVersion()) : null)
    || (invoke ? await versionFrom(() => invoke('app.getVersion')) : null);
  if (version) currentVersion = version;
  return currentVersion;
}

/** "現在 X → 新しい Y", or null while the running version is unknown. */
export function versionPairText(version) {
  return currentVersion ? `現在 ${currentVersion} → 新しい ${version}` : null;
}

export function updatePairMessage(version) {
  const pair = versionPairText(version);
  return pair ? `新しいバージョンがあります（${pair}）` : `新しいバージョンがあります（バージョン ${version}）`;
}

/** Draws the button: "🔄" until a version is found, then "⬆️" naming it. */
export function renderUpdateButton() {
  const button = $('btnUpdate');
  if (!button) return;
  let title = 'アップデートを確認';
  if (pendingUpdate) {
    const pair = versionPairText(pendingUpdate.version);
    title = `アップデートがあります（${pair || `バージョン ${pendingUpdate.version}`}）。押すと実行を確認します`;
  }
  button.textContent = pendingUpdate ? '⬆️' : '🔄';
  button.title = title;
  button.setAttribute('aria-label', title);
  button.classList.toggle('has-update', Boolean(pendingUpdate));
}

/** @param {HostUpdate} update */
export async function markUpdateAvailable(update) {
  pendingUpdate = update;
  await fetchCurrentVersion();
  renderUpdateButton();
}

/** The check at start: only logged, a found version changes the button. */
export async function silentUpdateCheck() {
  const updater = updateService();
  if (!updater) return;
  let update;
  try {
    update = await updater.check();
  } catch (_) {
    logOp('アップデート確認（起動時）：失敗');
    return;
  }
  if (update) {
    logOp(`アップデート確認（起動時）：新しいバージョン ${update.version} あり`);
    await markUpdateAvailable(update);
  } else {
    logOp('アップデート確認（起動時）：最新');
  }
}

/**
 * Asks, then installs and restarts; rejects when the install fails. Before
 * installing, the pending list save is written and remaining deletion
 * candidates are asked about as on closing.
 * @param {HostUpdate} update
 */
export async function proceedWithUpdate(update) {
  await fetchCurrentVersion();
  const question = `${updatePairMessage(update.version)}。アップデートを実行しますか？（ダウンロードしてインストールし、再起動します）`;
  if (!(await dlgConfirm(question, 'アップデート', false))) return;
  if (!(await readyToClose())) return;
  await update.downloadAndInstall();
  const proc = T && T.proc;
  if (proc && typeof proc.relaunch === 'function') {
    await flushBeforeClose();
    await proc.relaunch();
  }
}

async function reportUpdateFailure() {
  logOp('アップデート確認結果：失敗');
  await dlgMessage(CHECK_FAILED, CHECK_TITLE);
}

/** The check by hand: asks first, then offers a found version for install. */
export async function checkForUpdate() {
  if (!(await dlgConfirm('アップデートを確認しますか？', CHECK_TITLE, true))) {
    logOp('アップデート確認：キャンセル');
    return;
  }
  logOp('アップデート確認開始（手動）');
  try {
    const updater = updateService();
    if (!updater) throw new Error('no update service');
    const update = await updater.check();
    if (!update) {
      logOp('アップデート確認結果：最新');
      await dlgMessage('最新のバージョンです', CHECK_TITLE);
      return;
    }
    logOp(`アップデート確認結果：新しいバージョン ${update.version} あり`);
    await markUpdateAvailable(update);
    await proceedWithUpdate(update);
  } catch (_) {
    await reportUpdateFailure();
  }
}

/** The button: installs a found version without a new check, else checks; one flow at a time. */
export async function onUpdateButton() {
  if (buttonFlowRunning) return;
  buttonFlowRunning = true;
  try {
    if (!pendingUpdate) {
      await checkForUpdate();
      return;
    }
    try {
      await proceedWithUpdate(pendingUpdate);
    } catch (_) {
      await reportUpdateFailure();
    }
  } finally {
    buttonFlowRunning = false;
  }
}

/** Shows the button when the update service offers its check, and starts the silent check. */
export function startUpdateButton() {
  if (!updateService()) return;
  const box = $('updateBox');
  const button = $('btnUpdate');
  renderUpdateButton();
  if (box) box.hidden = false;
  if (button) button.onclick = () => { onUpdateButton(); };
  fetchCurrentVersion();
  silentUpdateCheck();
}
