// A new source: every part of the pipeline starts empty.

import { resetCaches } from './caches.js';
import { cancelIdleFull } from './idle-full.js';
import { cancelPreload } from './preload.js';
import { resetThumbnails } from './thumbnails.js';

/** Revokes and empties every cache and drops the queued decodes of the old source. */
export function resetPipeline() {
  resetThumbnails();
  cancelIdleFull();
  cancelPreload();
  resetCaches();
}
