// The host bridge: the host's script interface in the desktop build.

import { timedHost } from './call-timing.js';

/** The host's script interface with its calls on the performance timeline, or null in the browser build. */
export const HOST_API = typeof __HOST__ !== 'undefined' && __HOST__ ? timedHost(__HOST__) : null;
export const desktopMode = HOST_API !== null;

/**
 * @typedef {{invoke: ((command: string, args?: object) => Promise<any>)|null, opener: object|null,
 *   shell: object|null, fs: HostApi['fs']|null, metadata: HostApi['metadata']|null, dialog: HostApi['dialog']|null, updater: HostApi['updater']|null,
 *   proc: HostApi['process']|null, win: object|null, app: HostApi['app']|null}} HostBridge
 * @param {HostApi} api
 * @returns {HostBridge}
 */
function makeHostBridge(api) {
  const core = api.core || null;
  return {
    invoke: core && typeof core.invoke === 'function' ? core.invoke.bind(core) : null,
    opener: api.opener || null,
    shell: api.shell || null,
    fs: api.fs || null,
    metadata: api.metadata || null,
    dialog: api.dialog || null,
    updater: api.updater || null,
    proc: api.process || null,
    win: api.window || null,
    app: api.app || null,
  };
}

/** @type {HostBridge|null} */
export const T = desktopMode ? makeHostBridge(HOST_API) : null;

export const hostFs = (op) => (T && T.fs && typeof T.fs[op] === 'function' ? T.fs : null);

const HOST_BUSY_TRIES = 4;
const HOST_BUSY_BACKOFF_MS = 150;

/** True for the host's refusal "busy, ask again later" (a full decode queue). */
export const isHostBusy = (error) => Boolean(error && /** @type {{code?: string}} */ (error).code === 'busy');

/**
 * Calls the host, and again after a growing pause while it answers "busy".
 * @template R
 * @param {() => Promise<R>} call
 * @returns {Promise<R>}
 */
export async function whenHostIsFree(call) {
  for (let tries = 1; ; tries += 1) {
    try {
      return await call();
    } catch (error) {
      if (!isHostBusy(error) || tries >= HOST_BUSY_TRIES) throw error;
      await new Promise((resolve) => setTimeout(resolve, HOST_BUSY_BACKOFF_MS * tries));
    }
  }
}
