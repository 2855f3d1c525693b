// Language and text size settings and the settings dialog.

/** "auto" or a language code. */
export let langSel = 'auto';
/** "s", "m" or "l". */
export let fontSizeSel = 'm';

export function setLangSel(lang) { langSel = lang; }
export function setFontSizeSel(size) { fontSizeSel = size; }

// Builds the settings dialog's controls.
export function initSettingsUI() {}
// Applies the chosen text size.
export function applyFontSize() {}
// Translates markup added after start-up.
export function startI18nObserver() {}
// Translates the page into the chosen language.
export function applyLang() {}
