// Which of the filmstrip's children lie near its visible part, found from
// their boxes: they stand in one row in index order, so two binary searches
// over the row find the first and the last, whatever the folder's size.

/**
 * The indexes [first, last] of the first count children of the strip (those
 * laid out) whose boxes come within margin px of the strip's visible part;
 * null when none does or the strip takes no space (hidden or switched off).
 * @param {HTMLElement} strip
 * @param {number} margin
 * @param {number} count
 * @returns {{first: number, last: number}|null}
 */
export function childrenNearView(strip, margin, count) {
  const kids = strip.children;
  if (!(count > 0) || !(strip.clientWidth > 0)) return null;
  const viewLeft = strip.getBoundingClientRect().left + strip.clientLeft;
  const from = viewLeft - margin;
  const to = viewLeft + strip.clientWidth + margin;
  const box = (/** @type {number} */ i) => kids[i].getBoundingClientRect();
  const first = firstWhere(count, (i) => box(i).right >= from);
  const end = firstWhere(count, (i) => box(i).left > to);
  return first < end ? { first, last: end - 1 } : null;
}

/**
 * The first index below n for which holds(i), n when none; holds is false up
 * to some index and true from there.
 * @param {number} n
 * @param {(i: number) => boolean} holds
 */
function firstWhere(n, holds) {
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (holds(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}
