// The language in effect: found from the setting or the browser, and applied to the whole page.

import { getSetting, takeSetting } from '../core/settings-store.js';
import { $ } from '../core/dom.js';
import { syncPinButtons } from '../layout/panels.js';
import { syncFilterCounts, syncSortUI } from '../library/controls.js';
import { renderChangelog } from '../i18n/changelog.js';
import { i18nWalk } from '../i18n/page-text.js';
import { LANGS, setUiLang, uiLang } from '../i18n/translate.js';

/** Takes the language setting without saving: start-up's restore. */
export function setLangSel(lang) { takeSetting('lang', lang); }

/** The browser's preferred languages, else its one language, else English. */
function browserLanguages() {
  const list = typeof navigator === 'object' && navigator ? navigator.languages : undefined;
  if (list && list.length) return Array.from(list);
  const one = typeof navigator === 'object' && navigator ? navigator.language : '';
  return [one || 'en'];
}

/** The first of the browser's languages this page has; English when there is none. */
export function detectLang() {
  for (const entry of browserLanguages()) {
    const tag = String(entry).toLowerCase();
    if (tag.startsWith('ja')) return 'ja';
    if (tag.startsWith('zh')) return /hant|tw|hk|mo/.test(tag) ? 'zh-Hant' : 'zh-Hans';
    const code = ['ko', 'de', 'fr', 'es', 'en'].find((lang) => tag.startsWith(lang));
    if (code) return code;
  }
  return 'en';
}

/** The language setting when it names a language, else the browser's. */
export const resolveLang = () => (LANGS.includes(getSetting('lang')) ? getSetting('lang') : detectLang());

/** Makes the language setting take effect on the whole page, or restores the Japanese texts. */
export function applyLang() {
  setUiLang(resolveLang());
  if (document.documentElement) document.documentElement.lang = uiLang;
  i18nWalk(document);
  const menu = /** @type {HTMLSelectElement|null} */ ($('setLangSel'));
  if (menu) menu.value = getSetting('lang');
  renderChangelog();
  syncPinButtons();
  syncSortUI();
  syncFilterCounts();
}
