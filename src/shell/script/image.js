// __HOST__.image: sized, upright JPEG copies decoded by the host.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.image) return;
  const call = (op, args) => host.core.invoke('image.' + op, args);
  const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
  const optionsOf = (o) => {
    const options = { width: Number(o && o.width) };
    if (o && o.quality !== undefined) options.quality = Number(o.quality);
    if (o && o.orientation !== undefined) options.orientation = Number(o.orientation);
    if (o && o.ticket !== undefined) options.ticket = String(o.ticket);
    if (o && o.shown !== undefined) options.shown = Boolean(o.shown);
    if (o && o.crop) {
      const c = o.crop;
      options.crop = { x: Number(c.x), y: Number(c.y), width: Number(c.width), height: Number(c.height) };
    }
    return options;
  };
  // The answer: width and height (4 bytes each, little-endian), then the JPEG.
  const unframe = (answer) => {
    const bytes = asBytes(answer);
    if (bytes.length < 8) throw new Error('image: the answer holds no picture');
    const size = new DataView(bytes.buffer, bytes.byteOffset, 8);
    return { jpeg: bytes.subarray(8), width: size.getUint32(0, true), height: size.getUint32(4, true) };
  };

  const image = Object.freeze({
    // A JPEG {jpeg: Uint8Array, width, height} of the file, `width` pixels
    // wide (never wider than the file), turned upright by its Exif
    // orientation or by `orientation` (1-8) when given; quality 0-1. With
    // `crop` {x, y, width, height} (whole pixels of the upright picture) only
    // that rectangle, `width` pixels wide.
    render: (path, options) => call('render', { path, ...optionsOf(options) }).then(unframe),
    // `ticket` names the photo a render is for, `shown: false` marks work
    // ahead of need. keep(tickets): the photos still wanted; renders with
    // any other ticket stop.
    keep: (tickets) => call('keep', { tickets: Array.from(tickets, String) }).then(() => undefined),
    // The same for JPEG bytes (ArrayBuffer or typed array) held by the page.
    renderBytes: (bytes, options) => {
      const data = asBytes(bytes);
      const header = new TextEncoder().encode(JSON.stringify(optionsOf(options)));
      const body = new Uint8Array(4 + header.length + data.length);
      new DataView(body.buffer).setUint32(0, header.length, true);
      body.set(header, 4);
      body.set(data, 4 + header.length);
      return call('renderBytes', body).then(unframe);
    },
  });
  Object.defineProperty(host, 'image', { value: image, enumerable: true });
})();
