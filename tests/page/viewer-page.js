'use strict';
// The whole page in a vm context with the facilities the image pipeline
// needs: a bitmap decoder whose results a test hands out (or that answers at
// once), canvases that encode, counted object URLs, image elements, a stage
// of a given size and the runtime's memory hints.
const { createPage, WHOLE_PAGE, pageMarkup } = require('./harness');
const { documentFromHtml, FakeElement } = require('./fakes');

const MARKUP = pageMarkup();
const ASPECT = 2 / 3;

/** Object URLs that remember which are still live. */
function makeUrls() {
  const urls = { live: new Set(), blobs: new Map(), made: 0 };
  urls.api = {
    createObjectURL(blob) {
      urls.made += 1;
      const url = `blob:u${urls.made}`;
      urls.live.add(url);
      urls.blobs.set(url, blob);
      return url;
    },
    revokeObjectURL(url) { urls.live.delete(url); },
  };
  return urls;
}

/**
 * createImageBitmap stand-in: every call is recorded; with auto on, it
 * answers at once, else finish(i) / fail(i) settle the i-th pending call.
 */
function makeDecoder(auto) {
  const calls = [];
  const bitmap = (opts) => ({ width: opts.resizeWidth, height: Math.round(opts.resizeWidth * ASPECT), close() {} });
  const decoder = {
    calls,
    pending: () => calls.filter((c) => !c.settled),
    finish(i) { const c = decoder.pending()[i]; c.settled = true; c.resolve(bitmap(c.opts)); },
    fail(i) { const c = decoder.pending()[i]; c.settled = true; c.reject(new Error('undecodable')); },
    finishAll() { while (decoder.pending().length) decoder.finish(0); },
    createImageBitmap(blob, opts) {
      return new Promise((resolve, reject) => {
        const call = { name: blob.name, blob, opts, resolve, reject, settled: false };
        calls.push(call);
        if (auto) {
          call.settled = true;
          resolve(bitmap(opts));
        }
      });
    },
  };
  return decoder;
}

/**
 * IntersectionObserver stand-in: nothing comes into view by itself;
 * reveal(elements) reports those of them still observed as intersecting.
 */
function makeObservers() {
  const observers = [];
  class FakeIntersectionObserver {
    constructor(callback, options) {
      this.callback = callback;
      this.options = options;
      this.observed = new Set();
      this.disconnected = false;
      observers.push(this);
    }
    observe(el) { this.observed.add(el); }
    unobserve(el) { this.observed.delete(el); }
    disconnect() { this.observed.clear(); this.disconnected = true; }
  }
  return {
    observers,
    IntersectionObserver: FakeIntersectionObserver,
    reveal(elements) {
      for (const observer of observers) {
        const entries = elements.filter((el) => observer.observed.has(el)).map((target) => ({ target, isIntersecting: true }));
        if (entries.length) observer.callback(entries, observer);
      }
    },
  };
}

function makeCreateElement() {
  return (tag) => {
    const el = new FakeElement('', { tagName: String(tag).toUpperCase() });
    if (el.tagName === 'CANVAS') {
      el.getContext = () => ({ drawImage() {} });
      el.toBlob = (done) => { Promise.resolve().then(() => done({ size: 100 })); };
    }
    if (el.tagName === 'IMG') el.decode = () => Promise.resolve();
    return el;
  };
}

/** Lets the page's promises run, moving the fake clock by ms in 10 ms steps. */
async function drain(page, ms = 0) {
  const spin = async () => {
    for (let i = 0; i < 20; i += 1) {
      page.settle();
      await new Promise((r) => setImmediate(r));
    }
  };
  await spin();
  for (let t = 0; t < ms; t += 10) {
    page.fakes.clock.advance(Math.min(10, ms - t));
    await spin();
  }
}

/** Small JPEG-named files (their metadata reads as empty). */
function photoFiles(names) {
  return names.map((name) => new File([new Uint8Array(16)], name, { type: 'image/jpeg' }));
}

/**
 * @param {{autoDecode?: boolean, decoder?: boolean, navigator?: object, devicePixelRatio?: number,
 *   stage?: {w: number, h: number}}} [options]
 * @param {object} [extra] further globals (a __HOST__)
 */
function openViewerPage(options = {}, extra = {}) {
  const { autoDecode = true, decoder: withDecoder = true, navigator = {}, devicePixelRatio = 1,
    stage = { w: 1000, h: 700 } } = options;
  const document = documentFromHtml(MARKUP);
  document.createElement = makeCreateElement();
  const urls = makeUrls();
  const decoder = makeDecoder(autoDecode);
  const visibility = makeObservers();
  const globals = { URL: urls.api, File, Blob, navigator: { languages: ['ja-JP'], ...navigator }, devicePixelRatio,
    IntersectionObserver: visibility.IntersectionObserver, ...extra };
  if (withDecoder) globals.createImageBitmap = decoder.createImageBitmap;
  const page = createPage(WHOLE_PAGE, { document }, globals);
  const el = (id) => document.getElementById(id);
  el('stage').clientWidth = stage.w;
  el('stage').clientHeight = stage.h;
  page.module('start').startPage();
  return {
    ...page,
    el,
    urls,
    decoder,
    visibility,
    /** Opens files through the page's own entry, as a file input does. */
    async openPhotos(files, label = 'test') {
      page.module('sources/replace-source').loadEntries(files.map((file) => ({ file, handle: null, relPath: file.name })), label);
      await drain(page);
    },
  };
}

module.exports = { openViewerPage, photoFiles, drain };
