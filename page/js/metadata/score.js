// How complete a metadata record is.

function isFilled(x) {
  return x != null && x !== '' && x !== 0 && x !== false && !Number.isNaN(x);
}

/** @returns {number} -1 for a missing record, else 0..13 */
export function exifScore(r) {
  if (!r) return -1;
  let score = 0;
  if (isFilled(r.make)) score += 2;
  if (isFilled(r.model)) score += 2;
  if (isFilled(r.datetime)) score += 2;
  if (r.lat != null && r.lon != null) score += 2;
  if (isFilled(r.focal)) score += 1;
  if (isFilled(r.iso)) score += 1;
  if (isFilled(r.lens)) score += 1;
  if (isFilled(r.px) && isFilled(r.py)) score += 1;
  if (isFilled(r.makerNote)) score += 1;
  return score;
}
