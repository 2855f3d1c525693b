// The photo count of the loaded source, as the counters show it.

import { totalOverride } from './background.js';
import { items } from './records.js';

/** The folder total of a staged load while it is larger, else the number of photos. */
export function totalPhotosCount() {
  return totalOverride !== null && totalOverride > items.length ? totalOverride : items.length;
}
