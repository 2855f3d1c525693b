// The saved settings: one object of 18 fields in browser storage, written whole on every
// change. Each field's value lives here; its owner reads and sets it here. At start each
// field is read back on its own with its own test; restoring never writes the object back.

import { announce } from './changes.js';

const KV_KEY = 'kv_settings_v1';
export const LOUPE_ZOOM_MIN = 0.5;
export const LOUPE_ZOOM_MAX = 3;
const AF_OPACITY_MIN = 0.2;
const AF_OPACITY_MAX = 1;

const boolean = (value) => (typeof value === 'boolean' ? value : undefined);
const oneOf = (...allowed) => (value) => (allowed.includes(value) ? value : undefined);
const clamped = (min, max) => (value) =>
  (typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : undefined);
const aboveZero = (value) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined);
const anyString = (value) => (typeof value === 'string' ? value : undefined);
const same = (value) => value;

/**
 * The fields in their written order. restore: the value to take from the stored object, or
 * undefined to keep the default; owner: the module that applies the field.
 * @type {{ name: string, initial: any, restore: (kv: object) => any, owner: string }[]}
 */
export const SETTING_FIELDS = [
  { name: 'afOn', initial: true, restore: (kv) => boolean(kv.afOn), owner: 'viewer/markers' },
  { name: 'overlayOn', initial: true, restore: (kv) => boolean(kv.overlayOn), owner: 'viewer/overlay' },
  { name: 'pillLocked', initial: false, restore: (kv) => boolean(kv.pillLocked), owner: 'layout/modes' },
  // Older stores kept only viewFilmOn.
  { name: 'filmOn', initial: true, restore: (kv) => boolean(kv.filmOn) ?? boolean(kv.viewFilmOn), owner: 'layout/panels' },
  // Written as filmOn again, never read on its own.
  { name: 'viewFilmOn', initial: true, restore: () => undefined, owner: 'layout/panels' },
  {
    name: 'afOpacity', initial: 0.4, restore: (kv) => clamped(AF_OPACITY_MIN, AF_OPACITY_MAX)(kv.afOpacity),
    owner: 'viewer/markers',
  },
  // "mid" is only ever an automatic tier.
  {
    name: 'cacheMode', initial: 'auto', restore: (kv) => oneOf('auto', 'low', 'std', 'high', 'max')(kv.cacheMode),
    owner: 'pipeline/tiers',
  },
  {
    name: 'loupeZoom', initial: 1, restore: (kv) => clamped(LOUPE_ZOOM_MIN, LOUPE_ZOOM_MAX)(kv.loupeZoom),
    owner: 'viewer/loupe',
  },
  { name: 'filmRatio', initial: null, restore: (kv) => aboveZero(kv.filmRatio), owner: 'layout/panels' },
  { name: 'sideRatio', initial: null, restore: (kv) => aboveZero(kv.sideRatio), owner: 'layout/panels' },
  { name: 'sideOpen', initial: true, restore: (kv) => boolean(kv.sideOpen), owner: 'layout/panels' },
  { name: 'filmCollapsed', initial: false, restore: (kv) => boolean(kv.filmCollapsed), owner: 'layout/panels' },
  { name: 'topOpen', initial: true, restore: (kv) => boolean(kv.topOpen), owner: 'layout/panels' },
  { name: 'lang', initial: 'auto', restore: (kv) => anyString(kv.lang), owner: 'settings/language' },
  { name: 'fontSize', initial: 'm', restore: (kv) => oneOf('s', 'm', 'l')(kv.fontSize), owner: 'settings/dialog' },
  // null until the side panel builds its sections with the default layout; written made whole (setSavedForm).
  { name: 'sideLayout', initial: null, restore: (kv) => kv.sideLayout, owner: 'layout/side-sections' },
  { name: 'sortKey', initial: 'name', restore: (kv) => oneOf('name', 'date')(kv.sortKey), owner: 'library/records' },
  { name: 'sortDir', initial: 'asc', restore: (kv) => oneOf('asc', 'desc')(kv.sortDir), owner: 'library/records' },
];

const fieldNamed = new Map(SETTING_FIELDS.map((field) => [field.name, field]));
/** @type {Record<string, any>} */
const values = Object.fromEntries(SETTING_FIELDS.map((field) => [field.name, field.initial]));

/** @type {Map<string, (value: any) => any>} the form a field is written in, when its owner gives one */
const savedForms = new Map();

/** The owner's form of its field in the stored object (the side panel layout is written made whole). */
export function setSavedForm(/** @type {string} */ name, /** @type {(value: any) => any} */ form) {
  fieldOf(name);
  savedForms.set(name, form);
}

function fieldOf(/** @type {string} */ name) {
  const field = fieldNamed.get(name);
  if (!field) throw new Error(`no saved setting named ${name}`);
  return field;
}

/** The setting's value in this run. @param {string} name */
export function getSetting(name) {
  fieldOf(name);
  return values[name];
}

/** Changes a setting: the object is saved whole and the change announced. @param {string} name */
export function setSetting(name, value) {
  takeSetting(name, value);
  saveKV();
  announce('settings', name);
}

/** Settings taken step by step (a drag) are final: saved, and their change announced. @param {...string} names */
export function commitSettings(...names) {
  names.forEach(fieldOf);
  saveKV();
  for (const name of names) announce('settings', name);
}

/** Changes a setting without saving: start-up's restore and values of this run only. @param {string} name */
export function takeSetting(name, value) {
  fieldOf(name);
  values[name] = value;
  if (name === 'filmOn') values.viewFilmOn = value;
}

/** The field's value in the stored object when its test takes it, else undefined. */
export const storedSetting = (/** @type {object} */ kv, /** @type {string} */ name) => fieldOf(name).restore(kv);

/** The stored settings object, or {} when it is missing, not an object or not JSON. */
export function loadKV() {
  try {
    const value = JSON.parse(localStorage.getItem(KV_KEY));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (_) {
    return {};
  }
}

/** Writes all 18 fields in their fixed order; storage failures are ignored. */
export function saveKV() {
  const settings = Object.fromEntries(SETTING_FIELDS.map(({ name }) => [name, (savedForms.get(name) || same)(values[name])]));
  try {
    localStorage.setItem(KV_KEY, JSON.stringify(settings));
  } catch (_) { /* storage unavailable or full: this run keeps its values */ }
}
