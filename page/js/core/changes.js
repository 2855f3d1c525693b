// Change announcements: state code says what changed instead of calling the screen.
// Views subscribe with on(): they run in one pass on the next animation frame, each at
// most once per pass however often and under however many of its topics a change was
// announced. State that must follow at once (a cache forgetting removed photos), and the
// side views that follow the display inside its pass, subscribe with follow(): it runs
// inside announce, before announce returns.

/**
 * The topics, in one place, with what comes with an announcement.
 * - current: another photo became current (go, goTo); nothing
 * - viewList: the view list was rebuilt (filters, sort, new or removed records); a zoom to keep, or nothing
 * - marks: a favourite or deletion mark of the current photo changed; nothing
 * - viewMode: the view switched between all photos and favourites only; 'all' or 'fav'
 * - removed: photos left the records (a purge); the Set of their keys
 * - settings: a saved setting changed; its name
 * - panels: a panel changed size under a drag; nothing
 * - cacheCaps: the memory tier's caps of kept images changed; nothing
 * - progress: the folder load or the scan moved on, or its bursts and places grew; nothing
 * - shown: the display drew the current photo; a ShownKind
 * - stage: what the shown photo looks like or the room around it changed since it was drawn: its
 *   bitmap loaded, its metadata arrived, its rotation changed, or the stage or side panel took a new
 *   size or layout (a mode switch, a panel refit, the side sections); nothing
 * @typedef {'current'|'viewList'|'marks'|'viewMode'|'removed'|'settings'|'panels'|'cacheCaps'|'progress'|'shown'|'stage'} Topic
 */
export const TOPICS = /** @type {const} */ ([
  'current', 'viewList', 'marks', 'viewMode', 'removed', 'settings', 'panels', 'cacheCaps', 'progress', 'shown', 'stage',
]);

/**
 * What the display drew: 'photo' another photo (or list), at fit with the filmstrip scrolled to it;
 * 'redrawn' the same photo as it stands (a mark, a preview that arrived); 'kept' a rebuilt list kept
 * the drawn photo and its files, so its bitmap, zoom and metadata stand; 'none' no current photo.
 * @typedef {'photo'|'redrawn'|'kept'|'none'} ShownKind
 */

/** @typedef {Map<Topic, any[]>} Announced what a pass carries: topic → the details announced with it */

/** @type {{ topics: Topic[], fn: (announced: Announced) => void }[]} */
const subscribers = [];
/** @type {{ topic: Topic, fn: (detail: any) => void }[]} */
const followers = [];
/** @type {Announced} */
let pending = new Map();
let scheduled = false;
/** @type {(() => void)[]} */
let waiting = [];

// A hidden page gets no animation frames: its pass runs after this long instead.
const HIDDEN_PAGE_MS = 250;

const nextFrame = (/** @type {() => void} */ fn) => {
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    fn();
  };
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(once);
    setTimeout(once, HIDDEN_PAGE_MS);
  } else {
    setTimeout(once, 0);
  }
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
 * Runs fn at once whenever topic is announced, with the announcement's detail.
 * @param {Topic} topic
 * @param {(detail: any) => void} fn
 */
export function follow(topic, fn) {
  followers.push({ topic, fn });
}

/**
 * Says that topic changed: its followers run now, its subscribers in the next pass.
 * @param {Topic} topic
 * @param {any} [detail] what changed, handed to the subscribers with the topic's other details
 */
export function announce(topic, detail) {
  if (!TOPICS.includes(topic)) throw new Error(`unknown change topic: ${topic}`);
  for (const follower of followers) if (follower.topic === topic) follower.fn(detail);
  if (!subscribers.some(({ topics }) => topics.includes(topic))) return;
  if (!pending.has(topic)) pending.set(topic, []);
  if (detail !== undefined) pending.get(topic).push(detail);
  if (scheduled) return;
  scheduled = true;
  nextFrame(runPass);
}

/**
 * The render pass: every subscriber of an announced topic, in the order they subscribed. A
 * subscriber that throws does not stop the others; the first error goes on to the page's
 * error handlers once the pass is done.
 */
function runPass() {
  const announced = pending;
  pending = new Map();
  scheduled = false;
  let failure = null;
  for (const { topics, fn } of subscribers) {
    if (!topics.some((topic) => announced.has(topic))) continue;
    try {
      fn(announced);
    } catch (e) {
      failure = failure || e;
    }
  }
  const settle = waiting;
  waiting = [];
  for (const resolve of settle) resolve();
  if (failure) throw failure;
}

/** Runs the pass of what was announced now, not at the next frame: for a change nothing should wait to draw. */
export function passNow() {
  if (scheduled) runPass();
}

/** Resolves once nothing announced waits for its pass. */
export function settled() {
  if (!scheduled) return Promise.resolve();
  return new Promise((resolve) => waiting.push(() => resolve(settled())));
}
