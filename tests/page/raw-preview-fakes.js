'use strict';
// Byte-fixture JPEGs and the decoding facilities RAW-preview extraction uses:
// a bitmap decoder that reads the frame header and applies an Exif
// orientation tag, canvases whose JPEGs record how they were
// drawn, and the host's image service.
const { Blob } = require('node:buffer');
const { buildTiff, segment, TYPE } = require('./tiff-writer');
const { createPage } = require('./harness');
const { makeDocument } = require('./fakes');

const DAMAGED = Buffer.from('DAMAGED!', 'latin1');

/**
 * A JPEG of `bytes` bytes (at least the head) with a frame header of w × h;
 * `orientation` adds an Exif tag, `damaged` makes every decoder refuse it.
 */
function fakeJpeg({ w, h, bytes = 2000, orientation = 0, damaged = false, inside = Buffer.alloc(0) }) {
  const parts = [Buffer.from([0xFF, 0xD8])];
  if (orientation) {
    const tiff = buildTiff({ le: false, ifd0: [{ tag: 0x112, type: TYPE.SHORT, value: orientation }] });
    parts.push(segment(0xE1, Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff])));
  }
  if (inside.length) parts.push(segment(0xE2, inside));
  const sof = Buffer.alloc(15);
  sof[0] = 8;
  sof.writeUInt16BE(h, 1);
  sof.writeUInt16BE(w, 3);
  parts.push(segment(0xC0, sof), segment(0xDA, Buffer.alloc(10)));
  if (damaged) parts.push(DAMAGED);
  const used = parts.reduce((n, p) => n + p.length, 0) + 2;
  parts.push(Buffer.alloc(Math.max(0, bytes - used), 0x55), Buffer.from([0xFF, 0xD9]));
  return Buffer.concat(parts);
}

/** Frame size and Exif orientation tag of JPEG bytes, or null when they would not decode. */
function readFake(bytes) {
  const b = Buffer.from(bytes);
  if (b[0] !== 0xFF || b[1] !== 0xD8 || b.includes(DAMAGED)) return null;
  let orientation = 1;
  for (let p = 2; p + 4 < b.length;) {
    const marker = b[p + 1];
    const length = b.readUInt16BE(p + 2);
    const firstTag = p + 10 + 8 + 2; // the first entry of a big-endian IFD0 right after its header
    if (marker === 0xE1 && b.toString('latin1', p + 4, p + 8) === 'Exif' && b.readUInt16BE(firstTag) === 0x112) {
      orientation = b.readUInt16BE(firstTag + 8);
    }
    if (marker === 0xC0) return { h: b.readUInt16BE(p + 5), w: b.readUInt16BE(p + 7), orientation };
    p += 2 + length;
  }
  return null;
}

/** createImageBitmap stand-in over readFake; calls lists every decode with its options. */
function makeBitmapDecoder() {
  const calls = [];
  const createImageBitmap = async (blob, opts = {}) => {
    const frame = readFake(new Uint8Array(await blob.arrayBuffer()));
    calls.push({ size: blob.size, opts });
    if (!frame) throw new Error('undecodable');
    // As current engines do, the tag is applied whatever imageOrientation asks.
    const turned = frame.orientation >= 5;
    return { width: turned ? frame.h : frame.w, height: turned ? frame.w : frame.h, close() {} };
  };
  return { calls, createImageBitmap };
}

/** Canvases whose JPEG is a fake of the canvas size; draws lists each drawing's transform. */
function makeCanvases() {
  const draws = [];
  const canvases = { draws, encodes: true };
  canvases.createElement = (tag) => {
    if (tag !== 'canvas') throw new Error(`unexpected element ${tag}`);
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => {
        let transform = null;
        return {
          setTransform: (...m) => { transform = m; },
          drawImage: (bitmap) => draws.push({ transform, sw: bitmap.width, sh: bitmap.height, w: canvas.width, h: canvas.height }),
        };
      },
      toBlob: (done, type, quality) => {
        const blob = canvases.encodes ? new Blob([fakeJpeg({ w: canvas.width, h: canvas.height })], { type }) : null;
        if (blob) blob.quality = quality;
        setImmediate(() => done(blob));
      },
    };
    return canvas;
  };
  return canvases;
}

/** __HOST__ with an image service over readFake; busy(n) makes the next n calls answer "busy". */
function makeHostImages() {
  const calls = [];
  let busyLeft = 0;
  const renderBytes = async (bytes, options) => {
    calls.push(options);
    if (busyLeft > 0) {
      busyLeft -= 1;
      throw Object.assign(new Error('image.renderBytes: too many images waiting to be decoded'), { code: 'busy' });
    }
    const frame = readFake(bytes);
    if (!frame) throw Object.assign(new Error('image.renderBytes: cannot decode'), { code: 'cannot_decode' });
    const o = options.orientation;
    const w = o >= 5 ? frame.h : frame.w;
    const h = o >= 5 ? frame.w : frame.h;
    const width = Math.min(options.width, w);
    const height = Math.ceil((width * h) / w);
    return { jpeg: new Uint8Array(fakeJpeg({ w: width, h: height })), width, height };
  };
  const host = { image: { render: async () => { throw new Error('no path renders here'); }, renderBytes } };
  return { calls, host, busy(n) { busyLeft = n; } };
}

/**
 * The extraction modules in a page scope. decoder: 'page' (bitmaps and
 * canvases), 'host' (the host's image service) or 'none'.
 */
function openExtraction(decoder = 'page') {
  const document = makeDocument();
  const canvases = makeCanvases();
  document.createElement = canvases.createElement;
  const bitmaps = makeBitmapDecoder();
  const host = makeHostImages();
  const extra = { Blob, setImmediate };
  if (decoder === 'page') extra.createImageBitmap = bitmaps.createImageBitmap;
  if (decoder === 'host') extra.__HOST__ = host.host;
  const page = createPage(['pipeline/raw-preview'], { document }, extra);
  return { ...page, bitmaps, canvases, host };
}

/** A file object over bytes that counts whole reads. */
function rawFile(name, bytes) {
  const blob = new Blob([bytes]);
  const file = { name, size: bytes.length, reads: 0 };
  file.arrayBuffer = () => { file.reads += 1; return blob.arrayBuffer(); };
  file.slice = (start, end) => blob.slice(start, end);
  return file;
}

/** A RAW photo record over one file. */
function rawItem(key, file) {
  return { key, base: key, displayName: file.name, jpg: null, raws: [{ file, name: file.name, handle: null, path: null, rel: file.name }] };
}

/** A TIFF-based RAW body: IFD0 with an orientation, then the given JPEGs. */
function tiffRaw(orientation, ...jpegs) {
  const ifd0 = orientation ? [{ tag: 0x112, type: TYPE.SHORT, value: orientation }] : [{ tag: 0x10f, type: TYPE.ASCII, value: 'Test' }];
  return Buffer.concat([buildTiff({ ifd0 }), Buffer.alloc(64), ...jpegs]);
}

const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());

module.exports = { fakeJpeg, readFake, makeHostImages, openExtraction, rawFile, rawItem, tiffRaw, bytesOf };
