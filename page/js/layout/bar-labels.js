// A one-row bar whose buttons show their icons alone, the label left to the title, when
// the labels do not fit: in a long language, at a large text size or in a narrow window.

const ICONS_ONLY = 'icons-only';

/** Shows the icons alone exactly while the buttons with their labels are wider than the bar. */
export function fitBarLabels(/** @type {HTMLElement} */ bar) {
  bar.classList.remove(ICONS_ONLY);
  if (bar.scrollWidth > bar.clientWidth + 1) bar.classList.add(ICONS_ONLY);
}

/**
 * Fits the bar whenever it or one of its children takes a size (its first, the window, mode,
 * text size, the load indicator) or a button's label changes (language); nothing where the
 * runtime cannot observe that. The first fit comes with the size observer's first report, in
 * the first frame's layout: a fit at once would force the page's whole first layout during
 * start-up. The indicator's text is not watched: it changes with every chunk of a load, and
 * each fit forces a layout.
 * @param {HTMLElement|null} bar
 */
export function watchBarLabels(bar) {
  if (!bar || typeof ResizeObserver !== 'function' || typeof MutationObserver !== 'function') return;
  const refit = () => fitBarLabels(bar);
  const sizes = new ResizeObserver(refit);
  sizes.observe(bar);
  const labels = new MutationObserver(refit);
  for (const child of bar.children) sizes.observe(child);
  for (const button of bar.querySelectorAll('button')) {
    labels.observe(button, { subtree: true, childList: true, characterData: true });
  }
}
