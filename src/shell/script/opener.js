// __HOST__.opener: web addresses in the user's browser.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.opener) return;
  const opener = Object.freeze({
    openUrl: (url) => host.core.invoke('opener.openUrl', { url: String(url) }).then(() => undefined),
  });
  Object.defineProperty(host, 'opener', { value: opener, enumerable: true });
})();
