'use strict';
// Small stand-ins for the browser facilities the page script touches, for
// running page code in a vm context: elements found by id, a storage that can
// be made to fail, timers and Date on one fake clock, and a window that keeps
// its listeners.

// Stamps in page tests must not depend on the machine's zone. Node resets its
// zone cache when TZ is assigned; every test file runs in its own process.
process.env.TZ = 'UTC';

class FakeClassList {
  constructor(el) { this.el = el; }
  get names() { return this.el.className.split(/\s+/).filter(Boolean); }
  set names(list) { this.el.className = list.join(' '); }
  contains(name) { return this.names.includes(name); }
  add(...names) { this.names = [...new Set([...this.names, ...names])]; }
  remove(...names) { this.names = this.names.filter((n) => !names.includes(n)); }
  toggle(name, force) {
    const on = force === undefined ? !this.contains(name) : Boolean(force);
    if (on) this.add(name); else this.remove(name);
    return on;
  }
}

/** Inline style: plain members, and the custom properties through their methods. */
class FakeStyle {
  setProperty(name, value) { this[name] = String(value); }
  getPropertyValue(name) { return name in this ? String(this[name]) : ''; }
  removeProperty(name) { delete this[name]; }
}

/** An element with the few members page code uses; markup writes are recorded, never parsed. */
class FakeElement {
  constructor(id, { hidden = false, tagName = 'DIV' } = {}) {
    this.id = id;
    this.tagName = tagName;
    this.hidden = hidden;
    this.className = '';
    this.classList = new FakeClassList(this);
    this.textContent = '';
    this.style = new FakeStyle();
    this.dataset = {};
    this.attributes = {};
    this.markupWrites = [];
    this.listeners = {};
    this.children = [];
    this.parent = null;
  }
  get innerHTML() { return this.markupWrites.length ? this.markupWrites[this.markupWrites.length - 1] : ''; }
  set innerHTML(html) { this.markupWrites.push(String(html)); }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  removeAttribute(name) { delete this.attributes[name]; }
  // an image's source reflects its attribute: removing the attribute empties it
  get src() { return this.attributes.src ?? ''; }
  set src(url) { this.attributes.src = String(url); }
  addEventListener(type, fn) { (this.listeners[type] ||= []).push(fn); }
  get options() { return this.children.filter((c) => c.tagName === 'OPTION'); }
  append(...nodes) { for (const n of nodes) { n.parent = this; this.children.push(n); } }
  // The text of the new children, as a browser reads it back.
  replaceChildren(...nodes) {
    this.children = [];
    this.append(...nodes);
    this.textContent = nodes.map((n) => n.textContent ?? '').join('');
  }
  after(...nodes) {
    if (!this.parent) return;
    const siblings = this.parent.children;
    siblings.splice(siblings.indexOf(this) + 1, 0, ...nodes);
    for (const n of nodes) n.parent = this.parent;
  }
  removeEventListener(type, fn) {
    this.listeners[type] = (this.listeners[type] || []).filter((f) => f !== fn);
  }
}

/** A document whose getElementById knows only the elements added to it. */
function makeDocument() {
  const byId = new Map();
  return {
    elements: byId,
    body: new FakeElement('', { tagName: 'BODY' }),
    addElement(id, options) {
      const el = new FakeElement(id, options);
      byId.set(id, el);
      return el;
    },
    getElementById(id) { return byId.get(String(id)) || null; },
    // Elements are found by id only.
    querySelector() { return null; },
    createElement(tag) { return new FakeElement('', { tagName: String(tag).toUpperCase() }); },
    createTextNode(text) { return { nodeType: 3, nodeValue: String(text), get textContent() { return this.nodeValue; } }; },
    listeners: {},
    addEventListener(type, fn) { (this.listeners[type] ||= []).push(fn); },
    removeEventListener(type, fn) { this.listeners[type] = (this.listeners[type] || []).filter((f) => f !== fn); },
  };
}

/**
 * A document holding one fake element for every id in the markup, hidden where the markup says so.
 * A test may replace one of those elements but never add one the markup lacks.
 */
function documentFromHtml(html) {
  const doc = makeDocument();
  const tagRe = /<([a-z][a-z0-9]*)\b([^>]*)>/gi;
  for (const [, tag, attrs] of html.matchAll(tagRe)) {
    const id = /\sid="([^"]+)"/.exec(attrs);
    if (id) doc.addElement(id[1], { tagName: tag.toUpperCase(), hidden: /\shidden(?=[\s>=]|$)/.test(attrs) });
  }
  const addElement = doc.addElement;
  doc.addElement = (id, options) => {
    if (!doc.elements.has(id)) throw new Error(`the markup has no element #${id}`);
    return addElement(id, options);
  };
  return doc;
}

/** localStorage stand-in; set failing = true to make every call throw (unavailable or full storage). */
function makeStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  const guard = (store) => { if (store.failing) throw new Error('QuotaExceededError'); };
  return {
    failing: false,
    data,
    getItem(key) { guard(this); return data.has(key) ? data.get(key) : null; },
    setItem(key, value) { guard(this); data.set(key, String(value)); },
    removeItem(key) { guard(this); data.delete(key); },
  };
}

/** Timers and Date on one clock that moves only through advance(ms). */
function makeClock(start = Date.UTC(2026, 2, 2, 9, 5, 3)) {
  let now = start;
  let nextId = 1;
  const timers = new Map();
  const RealDate = Date;
  class FakeDate extends RealDate {
    constructor(...args) { super(...(args.length ? args : [now])); }
    static now() { return now; }
  }
  const add = (fn, ms, every) => {
    const id = nextId++;
    timers.set(id, { fn, at: now + Math.max(0, Number(ms) || 0), every });
    return id;
  };
  const clock = {
    Date: FakeDate,
    get now() { return now; },
    pending: () => timers.size,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    setInterval: (fn, ms) => add(fn, ms, Math.max(1, Number(ms) || 0)),
    clearTimeout: (id) => { timers.delete(id); },
    clearInterval: (id) => { timers.delete(id); },
    /** Moves the clock forward, firing due timers in time order. */
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, t] of timers) if (t.at <= end && (!due || t.at < due[1].at)) due = [id, t];
        if (!due) break;
        const [id, t] = due;
        now = t.at;
        if (t.every) t.at += t.every; else timers.delete(id);
        t.fn();
      }
      now = end;
    },
  };
  return clock;
}

/** The window's own listener registry and error hook. */
function makeWindow() {
  const listeners = {};
  return {
    listeners,
    onerror: null,
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
    removeEventListener(type, fn) { listeners[type] = (listeners[type] || []).filter((f) => f !== fn); },
    dispatch(type, event) { for (const fn of listeners[type] || []) fn(event); },
  };
}

/**
 * Globals for loadPage: every fake above, wired together.
 * @param {{document?: object, storage?: object, clock?: object}} [parts]
 */
function makeGlobals(parts = {}) {
  const document = parts.document || makeDocument();
  const localStorage = parts.storage || makeStorage();
  const clock = parts.clock || makeClock();
  const window = makeWindow();
  return {
    fakes: { document, localStorage, clock, window },
    globals: {
      document,
      localStorage,
      window,
      // A Japanese browser: the page shows its texts as written.
      navigator: { languages: ['ja-JP'], language: 'ja-JP' },
      Date: clock.Date,
      setTimeout: clock.setTimeout,
      clearTimeout: clock.clearTimeout,
      setInterval: clock.setInterval,
      clearInterval: clock.clearInterval,
    },
  };
}

module.exports = { FakeElement, makeDocument, documentFromHtml, makeStorage, makeClock, makeWindow, makeGlobals };
