// The feedback dialog: shows the whole scrubbed report before it is sent,
// sends it from the page itself, and copies it where sending fails.

import { $, click } from '../core/dom.js';
import { APP_VERSION, logOp } from '../core/log.js';
import { appMode } from '../layout/app-mode.js';
import { buildFeedbackReport } from './feedback-report.js';
import { scrubFeedbackText } from './feedback-scrub.js';

// Build settings, written in by the page packer.
const FEEDBACK_HOST = '@KIVRANA_FEEDBACK_HOST@';
export const FEEDBACK_URL = `https://${FEEDBACK_HOST}/kivrana/feedback.php`;
// A spam filter, not a secret: anyone with the program can read it.
export const FEEDBACK_TOKEN = '@KIVRANA_FEEDBACK_TOKEN@';
const SEND_TIMEOUT_MS = 30000;

/** Whether the build names an endpoint: not its placeholder host under the reserved .invalid domain. */
export const hasFeedbackEndpoint = (host = FEEDBACK_HOST) =>
  /^[A-Za-z0-9.-]+(:\d+)?$/.test(host) && !/\.invalid(:\d+)?$/i.test(host);

export let feedbackReport = '';
// Raised on every opening: a send still running for an earlier opening leaves the dialog alone.
let dialogGen = 0;

const messageBox = () => /** @type {HTMLTextAreaElement|null} */ ($('feedbackMessage'));
const sendButton = () => /** @type {HTMLButtonElement|null} */ ($('btnFeedbackSend'));
const rawMessage = () => { const box = messageBox(); return box ? box.value : ''; };

/** The preview's text: the scrubbed message (or "（なし）") and the report. */
export function feedbackFullText() {
  const message = scrubFeedbackText(rawMessage());
  return `【メッセージ】\n${/\S/.test(message) ? message : '（なし）'}\n\n【レポート】\n${feedbackReport}`;
}

export function refreshFeedbackPreview() {
  const preview = /** @type {HTMLTextAreaElement|null} */ ($('feedbackPreview'));
  if (preview) preview.value = feedbackFullText();
}

/** @param {string} text empty for none @param {boolean} error */
export function setFeedbackResult(text, error) {
  const el = $('feedbackResult');
  if (!el) return;
  el.textContent = text || '';
  el.className = error ? 'feedback-result err' : 'feedback-result';
}

function setSendButton(enabled, label) {
  const button = sendButton();
  if (!button) return;
  button.disabled = !enabled;
  button.textContent = label;
}

/** Without an endpoint the dialog offers copying only, and says why. */
function offerSendOrCopy() {
  const canSend = hasFeedbackEndpoint();
  const send = sendButton();
  if (send) send.hidden = !canSend;
  const copy = $('btnFeedbackCopy');
  if (copy) copy.classList.toggle('primary', !canSend);
  const note = $('feedbackCopyOnly');
  if (note) note.hidden = canSend;
}

export function openFeedbackDialog() {
  logOp('フィードバックダイアログを開いた');
  dialogGen += 1;
  feedbackReport = buildFeedbackReport();
  setFeedbackResult('', false);
  setSendButton(true, '送信する');
  offerSendOrCopy();
  refreshFeedbackPreview();
  const modal = $('feedbackModal');
  if (modal) modal.hidden = false;
  const box = messageBox();
  if (box) box.focus();
}

export function closeFeedbackDialog() {
  const modal = $('feedbackModal');
  if (modal) modal.hidden = true;
}

/** Copies with the document's copy command from a hidden text area; false when refused. */
function copyThroughSelection(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.top = '0';
  area.style.left = '0';
  area.style.opacity = '0';
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand('copy') === true;
  } finally {
    area.remove();
  }
}

export async function copyFeedbackText() {
  const text = feedbackFullText();
  let copied = false;
  try {
    if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
      await navigator.clipboard.writeText(text);
      copied = true;
    } else {
      copied = copyThroughSelection(text);
    }
  } catch (_) {
    copied = false;
  }
  if (copied) {
    logOp('フィードバック内容をコピーした');
    setFeedbackResult('内容をコピーしました。チャットなどに貼り付けて送ってください。', false);
  } else {
    logOp('フィードバック内容のコピーに失敗');
    setFeedbackResult('コピーできませんでした。プレビュー欄の文字を選択して手動でコピーしてください。', true);
  }
}

/** POSTs the body; resolves to the status, rejects with the failure (a status outside 2xx included). */
async function postFeedback(body) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new Error(`timed out after ${SEND_TIMEOUT_MS / 1000} s`)), SEND_TIMEOUT_MS);
  try {
    const response = await fetch(FEEDBACK_URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Feedback-Token': FEEDBACK_TOKEN },
      body: JSON.stringify(body),
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return response.status;
  } finally {
    clearTimeout(timer);
  }
}

export async function sendFeedback() {
  const button = sendButton();
  if (!button || button.disabled || !hasFeedbackEndpoint()) return;
  logOp('フィードバック送信を試行');
  feedbackReport = buildFeedbackReport();
  refreshFeedbackPreview();
  setSendButton(false, '送信中…');
  setFeedbackResult('', false);
  const gen = dialogGen;
  const body = { message: scrubFeedbackText(rawMessage()), report: feedbackReport, fields: { version: APP_VERSION, mode: appMode } };
  try {
    const status = await postFeedback(body);
    logOp(`フィードバック送信成功（HTTP ${status}）`);
    if (gen !== dialogGen) return;
    setFeedbackResult('送信しました。フィードバックありがとうございます！', false);
    setSendButton(false, '送信済み');
  } catch (error) {
    const reason = (error && error.message) || '不明なエラー';
    logOp(`フィードバック送信失敗：${reason}`);
    if (gen !== dialogGen) return;
    setFeedbackResult(`送信に失敗しました（${reason}）。ネットワーク接続を確認するか、「内容をコピー」でコピーしてチャットに貼り付けてください。`, true);
    setSendButton(true, '送信する');
  }
}

/** The dialog's buttons, its backdrop and the message box; the view-mode button is wired with its bar. */
export function wireFeedback() {
  click('btnFeedback', () => openFeedbackDialog());
  click('btnVFeedback', () => openFeedbackDialog());
  click('btnFeedbackClose', () => closeFeedbackDialog());
  click('btnFeedbackCopy', () => { copyFeedbackText(); });
  click('btnFeedbackSend', () => { sendFeedback(); });
  const modal = $('feedbackModal');
  if (modal) modal.addEventListener('click', (event) => { if (event.target === modal) closeFeedbackDialog(); });
  const box = messageBox();
  if (box) box.addEventListener('input', () => refreshFeedbackPreview());
}
