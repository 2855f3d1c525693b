// __HOST__.updater: the update check; a found update installs by naming its
// check, so the page never hands over an address or a signature.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.updater) return;
  const toUpdate = (found) => found && Object.freeze({
    version: found.version,
    currentVersion: found.currentVersion,
    date: found.date,
    body: found.body,
    downloadAndInstall: () => host.core.invoke('updater.downloadAndInstall', { check: found.check })
      .then(() => undefined),
  });
  const updater = Object.freeze({ check: () => host.core.invoke('updater.check').then(toUpdate) });
  Object.defineProperty(host, 'updater', { value: updater, enumerable: true });
})();
