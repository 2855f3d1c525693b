// Change announcements: state code says what changed, the views subscribed to it redraw.
// Subscribers run in one pass on the next animation frame, each at most once per pass
// however often and under however many of its topics a change was announced.

/**
 * The topics, in one place.
 * - current: the current photo (index or the photo itself)
 * - viewList: the view list was rebuilt (filter, sort, new records)
 * - marks: a favourite or deletion mark changed
 * - removed: photos left the records (a purge); their keys come with the announcement
 * - settings: a saved setting changed; its name comes with the announcement
 * - language: the language in effect changed
 * - scan: the background scan read more metadata or ended
 * @typedef {'current'|'viewList'|'marks'|'removed'|'settings'|'language'|'scan'} Topic
 */
export const TOPICS = /** @type {const} */ (['current', 'viewList', 'marks', 'removed', 'settings', 'language', 'scan']);

/** @typedef {Map<Topic, any[]>} Announced what a pass carries: topic → the details announced with it */

/** @type {{ topics: Topic[], fn: (announced: Announced) => void }[]} */
const subscribers = [];
/** @type {Announced} */
let pending = new Map();
let scheduled = false;
/** @type {(() => void)[]} */
let waiting = [];

const nextFrame = (/** @type {() => void} */ fn) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => fn());
  else setTimeout(fn, 0);
};

/**
 * Runs fn in the pass after any of the topics was announced.
 * @param {Topic|Topic[]} topics
 * @param {(announced: Announced) => void} fn
 */
export function on(topics, fn) {
  subscribers.push({ topics: Array.isArray(topics) ? topics : [topics], fn });
}

/**
 * Says that topic changed; the subscribers run on the next frame.
 * @param {Topic} topic
 * @param {any} [detail] what changed, handed to the subscribers with the topic's other details
 */
export function announce(topic, detail) {
  if (!TOPICS.includes(topic)) throw new Error(`unknown change topic: ${topic}`);
  if (!subscribers.some(({ topics }) => topics.includes(topic))) return;
  if (!pending.has(topic)) pending.set(topic, []);
  if (detail !== undefined) pending.get(topic).push(detail);
  if (scheduled) return;
  scheduled = true;
  nextFrame(runPass);
}

/** The render pass: every subscriber of an announced topic, in the order they subscribed. */
function runPass() {
  const announced = pending;
  pending = new Map();
  scheduled = false;
  for (const { topics, fn } of subscribers) {
    if (!topics.some((topic) => announced.has(topic))) continue;
    try {
      fn(announced);
    } catch (e) {
      console.error(e);
    }
  }
  const settle = waiting;
  waiting = [];
  for (const resolve of settle) resolve();
}

/** Resolves once nothing announced waits for its pass. */
export function settled() {
  if (!scheduled) return Promise.resolve();
  return new Promise((resolve) => waiting.push(() => resolve(settled())));
}
