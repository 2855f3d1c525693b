// The change-log dialog: the release notes in the language in effect.

import { $ } from '../core/dom.js';
import { escapeHtml } from '../core/format.js';
import { CHANGELOG } from './changelog-data.js';
import { uiLang } from './translate.js';

/** @param {{v: string, date: string, items: Record<string, string[]>}} release */
function releaseHtml(release) {
  const items = release.items[uiLang] || release.items.en || release.items.ja;
  const date = release.date ? ` <span class="changelog-date">${escapeHtml(release.date)}</span>` : '';
  return `<h4>version ${escapeHtml(release.v)}${date}</h4>` +
    `<ul>${items.map((item) => `<li>${escapeHtml(item)}</li>`).join('')}</ul>`;
}

/** Rebuilds the change-log body for the language in effect; releases without it show English. */
export function renderChangelog() {
  const body = $('changelogBody');
  if (body) body.innerHTML = CHANGELOG.map(releaseHtml).join('');
}

export function openChangelog() {
  renderChangelog();
  const modal = $('changelogModal');
  if (modal) modal.hidden = false;
}

export function closeChangelog() {
  const modal = $('changelogModal');
  if (modal) modal.hidden = true;
}
