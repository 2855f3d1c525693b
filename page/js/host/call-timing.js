// Host calls on the performance timeline: the host answers through its own
// scheme, which leaves no resource-timing entries, so every call through the
// bridge is measured as "host <service>.<op>" (or "host <command>" for a
// command), from the call until its promise settles; detail.ok tells whether
// it was answered.

const TIMELINE = typeof performance !== 'undefined' && typeof performance.measure === 'function' ? performance : null;
const MEASURES_KEPT = 10000; // beyond this many the host measures are cleared, so a long session holds no more
// The services whose members are host calls; other members of the host pass through.
const SERVICES = ['fs', 'dialog', 'image', 'metadata', 'opener', 'shell', 'updater', 'process', 'app'];

/** @type {Set<string>} */ const measureNames = new Set();
let measuresKept = 0;

function measure(name, start, ok) {
  if (measuresKept >= MEASURES_KEPT) {
    for (const kept of measureNames) TIMELINE.clearMeasures(kept);
    measuresKept = 0;
  }
  measureNames.add(name);
  measuresKept += 1;
  TIMELINE.measure(name, { start, detail: { ok } });
}

/** Calls call() and measures it under name until its promise settles; a throw or a plain value at once. */
function measured(name, call) {
  const start = TIMELINE.now();
  let result;
  try {
    result = call();
  } catch (error) {
    measure(name, start, false);
    throw error;
  }
  if (result && typeof result.then === 'function') {
    result.then(() => measure(name, start, true), () => measure(name, start, false));
  } else {
    measure(name, start, true);
  }
  return result;
}

/**
 * A service whose function members are measured; each call reaches the
 * service's member of that moment.
 * @template {object} S
 * @param {string} serviceName
 * @param {S} service
 * @returns {S}
 */
function timedService(serviceName, service) {
  const timed = {};
  for (const [member, value] of Object.entries(service)) {
    timed[member] = typeof value === 'function'
      ? (...args) => measured(`host ${serviceName}.${member}`, () => service[member](...args))
      : value;
  }
  return /** @type {S} */ (timed);
}

/**
 * The host's script interface with its calls on the timeline; the interface
 * itself where the runtime has no timeline.
 * @param {HostApi} api
 * @returns {HostApi}
 */
export function timedHost(api) {
  if (!TIMELINE) return api;
  const timed = { ...api };
  const core = api.core;
  if (core && typeof core.invoke === 'function') {
    timed.core = { ...core, invoke: (command, args) => measured(`host ${command}`, () => core.invoke(command, args)) };
  }
  for (const name of SERVICES) if (api[name]) timed[name] = timedService(name, api[name]);
  return timed;
}
