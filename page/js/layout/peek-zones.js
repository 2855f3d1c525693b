// Where the pointer shows a collapsed panel: its handle and the peeking panel itself.

import { $ } from '../core/dom.js';
import { keepPeek, keepTopPeek, releasePeek, releaseTopPeek } from './panels.js';

/** @type {[() => Element|null, () => void, () => void][]} zone, on entry, on leaving */
const ZONES = [
  [() => $('sideHandle'), () => keepPeek('side'), releasePeek],
  [() => document.querySelector('.side'), () => keepPeek('side'), releasePeek],
  [() => $('filmHandle'), () => keepPeek('film'), releasePeek],
  [() => $('bottomDock'), () => keepPeek('film'), releasePeek],
  [() => $('topHandle'), keepTopPeek, releaseTopPeek],
  [() => $('topbar'), keepTopPeek, releaseTopPeek],
];

export function wirePeeks() {
  for (const [zone, enter, leave] of ZONES) {
    const el = zone();
    if (!el) continue;
    el.addEventListener('pointerenter', enter);
    el.addEventListener('pointerleave', leave);
  }
}
