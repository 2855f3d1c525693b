// Which photo the main image's bitmap belongs to, once it has finished loading.

/** @type {string|null} */ export let loadedKey = null;

/** @param {string|null} key */
export function setLoadedKey(key) {
  loadedKey = key;
}
