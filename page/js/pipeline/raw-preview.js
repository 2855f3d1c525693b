// The display source of a photo: its JPEG, else the RAW file's embedded preview.

/** The photo's JPEG, else its extracted RAW preview, else null. */
export function dispFile(item) {
  if (!item) return null;
  if (item.jpg) return item.jpg;
  return item.prevBlob || null;
}

export function hasDisp(item) {
  return dispFile(item) !== null;
}

// Preview extraction is not built yet: a RAW-only photo settles as failed at
// once, so the viewer shows its failure text instead of waiting.
export function extractRawPreview(item) {
  if (item.prevBlob === undefined) {
    item.prevBlob = null;
    item.prevFailed = true;
  }
  return Promise.resolve(item.prevBlob);
}
