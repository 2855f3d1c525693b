// One primary-button pointer drag on an element, captured from press to release.

/**
 * @typedef {{move: (e: PointerEvent) => void, end: (e: PointerEvent) => void}} DragSteps
 */

const END_EVENTS = ['pointerup', 'pointercancel', 'lostpointercapture'];

/**
 * On a primary press on el: the default action is prevented, the pointer captured and
 * start(press) asked for the drag's steps; a release, a cancel or a lost capture ends
 * the drag once, so a release outside the window cannot leave it running.
 * @param {HTMLElement} el
 * @param {(press: PointerEvent) => DragSteps} start
 */
export function wirePointerDrag(el, start) {
  el.addEventListener('pointerdown', (press) => {
    if (press.button !== 0) return;
    press.preventDefault();
    const steps = start(press);
    const own = (e) => e.pointerId === press.pointerId;
    const move = (e) => { if (own(e)) steps.move(e); };
    const finish = (e) => {
      if (!own(e)) return;
      el.removeEventListener('pointermove', move);
      for (const type of END_EVENTS) el.removeEventListener(type, finish);
      steps.end(e);
    };
    el.addEventListener('pointermove', move);
    for (const type of END_EVENTS) el.addEventListener(type, finish);
    try {
      el.setPointerCapture(press.pointerId);
    } catch (_) { /* a pointer that is no longer active: the end events still come to el */ }
  });
}
