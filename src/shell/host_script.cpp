#include "shell/host_script.hpp"

namespace kivrana {

std::string core_host_script() {
  return R"JS((() => {
  'use strict';
  if (window.__HOST__) return;
  const ENDPOINT = 'kivrana://localhost/.host/';
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  // Resolves with the parsed JSON answer, or a Uint8Array for bytes; rejects
  // with the host's message.
  async function invoke(cmd, args) {
    const binary = isBytes(args);
    const response = await fetch(ENDPOINT + encodeURIComponent(String(cmd)), {
      method: 'POST',
      headers: { 'Content-Type': binary ? 'application/octet-stream' : 'application/json' },
      body: binary ? args : JSON.stringify(args === undefined ? {} : args),
    });
    if (!response.ok) throw new Error(await response.text());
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

  Object.defineProperty(window, '__HOST__', {
    value: { core: { invoke }, event: { listen }, __emit: emit },
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";
}

}  // namespace kivrana
