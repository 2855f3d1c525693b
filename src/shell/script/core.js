// __HOST__: core.invoke (a promise over a POST to the host), event.listen,
// __emit for the host's events, and the framework's members app, dpi, window.
// The host puts the answers of its unchanging commands in CARRIED when it
// injects this script; those commands are answered without a call.
(() => {
  'use strict';
  if (window.__HOST__) return;
  // The page is served from the host's own origin; calls go to the same one.
  const ENDPOINT = '/.host/';
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const CARRIED = Object.freeze({/* carried answers */});

  // The host's refusal: an Error with the host's message and its code
  // ("busy", "cannot_decode", "not_found", ...); "internal" when the answer
  // names none.
  async function hostError(response) {
    let answer = null;
    try { answer = await response.json(); } catch (_) { /* not the host's JSON: no code */ }
    const message = answer && typeof answer.message === 'string' ? answer.message : `host call failed (${response.status})`;
    const error = new Error(message);
    error.code = answer && typeof answer.code === 'string' ? answer.code : 'internal';
    return error;
  }

  // Resolves with the parsed JSON answer, or a Uint8Array for bytes; rejects
  // with the host's error.
  async function invoke(cmd, args) {
    if (Object.prototype.hasOwnProperty.call(CARRIED, String(cmd))) return CARRIED[String(cmd)];
    const binary = isBytes(args);
    const response = await fetch(ENDPOINT + encodeURIComponent(String(cmd)), {
      method: 'POST',
      headers: { 'Content-Type': binary ? 'application/octet-stream' : 'application/json' },
      body: binary ? args : JSON.stringify(args === undefined ? {} : args),
    });
    if (!response.ok) throw await hostError(response);
    const type = response.headers.get('Content-Type') || '';
    if (type.startsWith('application/json')) return response.json();
    return new Uint8Array(await response.arrayBuffer());
  }

  const listeners = new Map();  // event name -> Set of handlers
  function listen(name, handler) {
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (event) => handler(event);
    listeners.get(name).add(entry);
    return Promise.resolve(() => { listeners.get(name)?.delete(entry); });
  }
  function emit(name, payload) {
    for (const handler of [...(listeners.get(name) || [])]) {
      try { handler({ event: name, payload }); } catch (error) { console.error(error); }
    }
  }

  const app = Object.freeze({
    getName: () => invoke('app.getName'),
    getVersion: () => invoke('app.getVersion'),
  });

  class LogicalPosition {
    constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
  }
  class PhysicalPosition {
    constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
    toLogical(scale) { return new LogicalPosition(this.x / scale, this.y / scale); }
  }
  const dpi = Object.freeze({ LogicalPosition, PhysicalPosition });

  // The close request: the host holds a close while the page listens; the
  // handlers run, and unless one calls preventDefault the window goes.
  const closeHandlers = new Set();
  listen('close-requested', async () => {
    let prevented = false;
    const event = {
      event: 'close-requested',
      payload: null,
      preventDefault() { prevented = true; },
      isPreventDefault() { return prevented; },
    };
    await Promise.allSettled([...closeHandlers].map(async (handler) => handler(event)));
    if (!prevented) await invoke('window.destroy').catch(() => {});
  });
  const call = (op, args) => invoke('window.' + op, args).then(() => undefined);
  const current = Object.freeze({
    label: 'main',
    setDecorations: (decorations) => call('setDecorations', { decorations: Boolean(decorations) }),
    outerPosition: () => invoke('window.outerPosition').then((p) => new PhysicalPosition(p.x, p.y)),
    scaleFactor: () => invoke('window.scaleFactor'),
    setPosition: (position) => call('setPosition', {
      x: Number(position && position.x), y: Number(position && position.y),
      physical: Boolean(position && position.type === 'Physical'),
    }),
    minimize: () => call('minimize'),
    toggleMaximize: () => call('toggleMaximize'),
    close: () => call('close'),
    destroy: () => call('destroy'),
    // Resolves to the function that removes the handler again.
    async onCloseRequested(handler) {
      closeHandlers.add(handler);
      try {
        await call('onCloseRequested', { listening: true });
      } catch (error) {
        closeHandlers.delete(handler);
        throw error;
      }
      return () => {
        if (closeHandlers.delete(handler) && closeHandlers.size === 0) {
          call('onCloseRequested', { listening: false }).catch(() => {});
        }
      };
    },
  });
  const windowModule = Object.freeze({ getCurrentWindow: () => current });

  Object.defineProperty(window, '__HOST__', {
    value: { core: { invoke }, event: { listen }, app, dpi, window: windowModule, __emit: emit },
    enumerable: false, configurable: false, writable: false,
  });
})();
