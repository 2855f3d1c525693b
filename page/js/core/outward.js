// Reading order that starts at one index and widens outward.

/** start, start + 1, start - 1, start + 2, … over the indices 0 … n - 1. */
export function outwardOrder(n, start) {
  const order = n ? [start] : [];
  for (let d = 1; order.length < n; d += 1) {
    if (start + d < n) order.push(start + d);
    if (start - d >= 0) order.push(start - d);
  }
  return order;
}
