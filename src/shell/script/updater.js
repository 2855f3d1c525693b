// __HOST__.updater: the update check.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.updater) return;
  const updater = Object.freeze({ check: () => host.core.invoke('updater.check') });
  Object.defineProperty(host, 'updater', { value: updater, enumerable: true });
})();
