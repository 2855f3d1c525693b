// __HOST__.metadata: the bytes of file heads (JPEG, TIFF-based RAW and RAF, CR3)
// that the page's metadata reader uses, and a RAW file's embedded JPEGs.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.metadata) return;
  const call = (op, args) => host.core.invoke('metadata.' + op, args);
  const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
  const heads = (op, paths) => call(op, { paths: Array.from(paths, String) }).then(asBytes);

  const metadata = Object.freeze({
    // One Uint8Array for up to 64 paths: per path, little-endian, the head's
    // length (0xFFFFFFFF: unreadable), the number of ranges, then each range's
    // offset, length and bytes.
    jpegHeads: (paths) => heads('jpegHeads', paths),
    rawHeads: (paths) => heads('rawHeads', paths),
    cr3Heads: (paths) => heads('cr3Heads', paths),
    // One Uint8Array: the number of JPEGs a RAW file's preview is chosen from
    // (largest first, the thumbnail source last), then each one's length and
    // bytes, little-endian.
    rawPreview: (path) => call('rawPreview', { path: String(path) }).then(asBytes),
  });
  Object.defineProperty(host, 'metadata', { value: metadata, enumerable: true });
})();
