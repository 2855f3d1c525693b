// The window mode: "select" or "view"; always "select" in the browser build.

export let appMode = 'select';

/** @param {'select'|'view'} mode */
export function setAppModeValue(mode) {
  appMode = mode;
}
