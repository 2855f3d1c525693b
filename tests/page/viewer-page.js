'use strict';
// The whole page in a vm context with the facilities the image pipeline
// needs: a bitmap decoder whose results a test hands out (or that answers at
// once), canvases that encode, counted object URLs, image elements, a stage
// of a given size, a filmstrip whose tiles have boxes, and the runtime's memory hints.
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

const STRIP_PADDING = 14;
const TILE_GAP = 8;
const TILE_WIDTH = 196; // a tile waiting for its landscape thumbnail

/**
 * The filmstrip's boxes: its children stand in one row after 14 px of
 * padding, 8 px apart, each film.widthOf(child) wide (196 px unless a test
 * says otherwise; a held tile is not displayed), moved left by the strip's scrollLeft. The strip takes no
 * space until show(width), which tells the size observers watching it;
 * scrollTo(x) scrolls it and fires its scroll event. ResizeObserver is the
 * stand-in the page gets: an observer learns of nothing else.
 * @param {FakeElement} strip
 */
function layOutFilmstrip(strip) {
  const watching = [];
  class ResizeObserver {
    constructor(callback) { this.callback = callback; }
    observe(el) { if (el === strip) watching.push(this); }
    disconnect() {}
  }
  const film = {
    ResizeObserver,
    widthOf: (_child) => TILE_WIDTH,
    show(width) {
      strip.clientWidth = width;
      for (const observer of watching) observer.callback([{ target: strip }], observer);
    },
    scrollTo(x) {
      strip.scrollLeft = x;
      for (const fn of strip.listeners.scroll || []) fn({});
    },
  };
  Object.assign(strip, { clientWidth: 0, clientLeft: 0, scrollLeft: 0 });
  strip.getBoundingClientRect = () => ({ left: 0, right: strip.clientWidth, width: strip.clientWidth });
  strip.boxOf = (child) => {
    let left = STRIP_PADDING - strip.scrollLeft;
    for (const kid of strip.children) {
      if (kid.classList.contains('held')) continue; // not displayed
      const width = film.widthOf(kid);
      if (kid === child) return { left, right: left + width, width };
      left += width + TILE_GAP;
    }
    return { left: 0, right: 0, width: 0 };
  };
  return film;
}

function makeCreateElement() {
  return (tag) => {
    const el = new FakeElement('', { tagName: String(tag).toUpperCase() });
    if (el.tagName === 'CANVAS') {
      el.getContext = () => ({ drawImage() {} });
      el.toBlob = (done) => { Promise.resolve().then(() => done({ size: 100 })); };
    }
    if (el.tagName === 'IMG') el.decode = () => Promise.resolve();
    el.getBoundingClientRect = () => (el.parent && el.parent.boxOf ? el.parent.boxOf(el) : { left: 0, right: 0, width: 0 });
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
  const film = layOutFilmstrip(document.getElementById('filmstrip'));
  const globals = { URL: urls.api, File, Blob, navigator: { languages: ['ja-JP'], ...navigator }, devicePixelRatio,
    ResizeObserver: film.ResizeObserver, ...extra };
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
    film,
    /** Opens files through the page's own entry, as a file input does. */
    async openPhotos(files, label = 'test') {
      page.module('sources/replace-source').loadEntries(files.map((file) => ({ file, handle: null, relPath: file.name })), label);
      await drain(page);
    },
  };
}

module.exports = { openViewerPage, photoFiles, drain };
