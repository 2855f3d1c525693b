'use strict';
// What a user would see as faults on the page as it stands, for both builds:
// shown texts and tooltips that still hold Japanese in another language, and
// controls whose content is wider than their box, that lie outside their room
// or that another control covers.
// screenFaults runs in the page (its source is sent as it is).

/**
 * @param {{kept: string[]}} options kept: file names and other strings a shown text may hold in Japanese
 * @returns {{japanese: string[], clipped: string[], outside: string[], covered: string[]}}
 */
function screenFaults({ kept }) {
  // Kana and the common CJK ideographs; the long-vowel mark and punctuation alone do not count.
  const JAPANESE = /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0]/;
  const keptLongestFirst = [...kept].sort((a, b) => b.length - a.length);
  const japanese = (text) => JAPANESE.test(keptLongestFirst.reduce((t, k) => t.split(k).join(''), text));
  const shown = (el) => {
    if (!el.getClientRects().length || getComputedStyle(el).visibility === 'hidden') return false;
    for (let up = el; up; up = up.parentElement) if (Number(getComputedStyle(up).opacity) === 0) return false;
    return true;
  };
  const label = (el) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${el.className && typeof el.className === 'string' ? `.${el.className.trim().split(/\s+/).join('.')}` : ''}`;
  const found = { japanese: [], clipped: [], outside: [], covered: [] };
  // Places that show file names, the brand, the change-log body and the language names as they stand.
  const NAMES = '[data-no-i18n], .fname, .nm, .tname, #curName, #brandName, #changelogBody';

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || ['SCRIPT', 'STYLE', 'TEXTAREA'].includes(parent.tagName) || parent.closest(NAMES)) continue;
    // An option is seen when its menu opens.
    const owner = parent.tagName === 'OPTION' ? parent.closest('select') : parent;
    if (owner && shown(owner) && japanese(node.nodeValue)) found.japanese.push(`${label(parent)}: ${node.nodeValue.trim()}`);
  }
  // A tooltip is shown as it stands, also over a file name.
  for (const el of document.body.querySelectorAll('[title], [placeholder]')) {
    if (!shown(el)) continue;
    for (const name of ['title', 'placeholder']) {
      const value = el.getAttribute(name);
      if (value !== null && japanese(value)) found.japanese.push(`${label(el)} ${name}=${value}`);
    }
  }

  const width = document.documentElement.clientWidth;
  for (const el of document.body.querySelectorAll('button, select, [role="button"], .chip, kbd')) {
    if (!shown(el)) continue;
    const box = el.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) continue;
    // The control and the boxes inside it that hold its label; a file name may end in an ellipsis.
    for (const part of [el, ...el.querySelectorAll('*')]) {
      if (part !== el && (part.closest(NAMES) || !part.clientWidth)) continue;
      if (part.scrollWidth > part.clientWidth + 1) {
        found.clipped.push(`${label(part)} "${part.textContent.trim()}" needs ${part.scrollWidth} px, has ${part.clientWidth}`);
      }
    }
    // Within the window and within every box that cuts off what overflows it; a scroller's content may lie
    // beyond its right edge, where scrolling reaches it, but never left of where its scrolling starts.
    let within = { left: 0, right: width };
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      const overflow = getComputedStyle(up).overflowX;
      if (overflow === 'auto' || overflow === 'scroll') {
        const start = up.getBoundingClientRect().left + up.clientLeft - up.scrollLeft;
        within = box.left < start - 0.5 ? { left: start, right: Infinity } : null;
        break;
      }
      if (overflow === 'hidden' || overflow === 'clip') {
        const cut = up.getBoundingClientRect();
        within = { left: Math.max(within.left, cut.left), right: Math.min(within.right, cut.right) };
      }
    }
    if (within && (box.left < within.left - 0.5 || box.right > within.right + 0.5)) {
      found.outside.push(`${label(el)} "${el.textContent.trim()}" at ${Math.round(box.left)}..${Math.round(box.right)}, room ${Math.round(within.left)}..${Math.round(within.right)}`);
    }
  }
  // A control drawn over another one hides part of its label; what lies behind an open dialog is not shown.
  const CONTROLS = 'button, select, [role="button"]';
  for (const el of document.body.querySelectorAll(CONTROLS)) {
    if (!shown(el) || el.closest(NAMES)) continue;
    const box = el.getBoundingClientRect();
    if (box.width < 8 || box.height < 4) continue;
    for (const x of [box.left + 3, box.left + box.width / 2, box.right - 3]) {
      const top = document.elementFromPoint(x, box.top + box.height / 2);
      if (!top || el.contains(top)) continue;
      if (top.closest('.modal-backdrop') && !el.closest('.modal-backdrop')) break;
      const over = top.closest(CONTROLS);
      if (over && !over.contains(el)) {
        found.covered.push(`${label(el)} "${el.textContent.trim()}" under ${label(over)}`);
        break;
      }
    }
  }
  return found;
}

module.exports = { screenFaults };
