'use strict';
// The view-mode bar refits its labels when a button or the bar changes, never on every
// change of the load indicator's text, which changes with each chunk of a load.
const { test } = require('node:test');
const assert = require('node:assert');

const { loadPage } = require('./harness');

/** Observers that record what they watch and let the test fire them. */
function fakeObservers() {
  const watched = { sizes: [], mutations: [] };
  class ResizeObserver {
    constructor(callback) { this.callback = callback; }
    observe(target) { watched.sizes.push({ target, fire: () => this.callback([]) }); }
  }
  class MutationObserver {
    constructor(callback) { this.callback = callback; }
    observe(target, options) { watched.mutations.push({ target, options, fire: () => this.callback([]) }); }
  }
  return { watched, ResizeObserver, MutationObserver };
}

/** A bar of two buttons, each with a label span, and a load indicator; counts its fits. */
function fakeBar() {
  const label = (name) => { const span = { name, children: [] }; span.contains = (other) => other === span; return span; };
  const buttons = [label('a'), label('b')].map((span, i) => {
    const button = { name: `button${i}`, children: [span] };
    button.contains = (other) => other === button || other === span;
    return button;
  });
  const indicator = label('indicator');
  const bar = {
    children: [...buttons, indicator],
    fits: 0,
    scrollWidth: 100,
    clientWidth: 100,
    classList: { remove() { bar.fits += 1; }, add() {} },
    querySelectorAll: (sel) => (sel === 'button' ? buttons : []),
    contains: (other) => other === bar || buttons.some((b) => b.contains(other)) || other === indicator,
  };
  return { bar, buttons, indicator };
}

test('a label change refits the bar; the load indicator\'s text is not watched', () => {
  const observers = fakeObservers();
  const page = loadPage(['layout/bar-labels'], {
    ResizeObserver: observers.ResizeObserver,
    MutationObserver: observers.MutationObserver,
  });
  const { bar, buttons, indicator } = fakeBar();
  page.get('watchBarLabels')(bar);
  assert.equal(bar.fits, 0, 'no fit at once: it would force the first layout during start-up');
  observers.watched.sizes.find((s) => s.target === bar).fire();
  assert.equal(bar.fits, 1, 'the size observer\'s first report fits it');

  const textWatchers = (target) => observers.watched.mutations.filter((m) => m.target.contains(target));
  assert.equal(textWatchers(indicator).length, 0, 'no mutation observer covers the indicator');
  for (const button of buttons) {
    assert.equal(textWatchers(button.children[0]).length, 1, `${button.name}'s label is watched`);
  }
  const sized = observers.watched.sizes.map((s) => s.target);
  for (const target of [bar, ...buttons, indicator]) assert.ok(sized.includes(target), `${target.name || 'bar'} is size-watched`);

  textWatchers(buttons[0].children[0])[0].fire();
  assert.equal(bar.fits, 2, 'a label change refits');
});
