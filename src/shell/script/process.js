// __HOST__.process: starting the program again.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.process) return;
  const process = Object.freeze({
    relaunch: () => host.core.invoke('process.relaunch').then(() => undefined),
  });
  Object.defineProperty(host, 'process', { value: process, enumerable: true });
})();
