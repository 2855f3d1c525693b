/** @type {string|null} */ export let currentVersion = null;
