'use strict';
// A small document tree for the translator's walks: elements with attributes, classes and
// children, and text nodes, with the members the translator reads.

class TextNode {
  constructor(value) {
    this.nodeType = 3;
    this.nodeValue = value;
    this.parentElement = null;
  }
}

class TreeElement {
  constructor(tagName, attrs = {}, children = []) {
    this.nodeType = 1;
    this.tagName = tagName.toUpperCase();
    this.attrs = new Map(Object.entries(attrs));
    this.parentElement = null;
    this.childNodes = [];
    const names = () => (this.attrs.get('class') || '').split(/\s+/).filter(Boolean);
    this.classList = { contains: (name) => names().includes(name) };
    for (const child of children) this.append(typeof child === 'string' ? new TextNode(child) : child);
  }
  get id() { return this.attrs.get('id') || ''; }
  append(child) { child.parentElement = this; this.childNodes.push(child); }
  hasAttribute(name) { return this.attrs.has(name); }
  getAttribute(name) { return this.attrs.has(name) ? this.attrs.get(name) : null; }
  setAttribute(name, value) { this.attrs.set(name, String(value)); }
  get firstChild() { return this.childNodes[0] || null; }
  get textContent() { return this.childNodes.map((c) => (c.nodeType === 3 ? c.nodeValue : c.textContent)).join(''); }
  set textContent(value) { this.childNodes = []; this.append(new TextNode(String(value))); }
}

/** An element: h('p', {title: '…'}, 'text', h(…)). */
const h = (tag, attrs, ...children) => new TreeElement(tag, attrs, children);

/** Every text and translatable attribute below root, in document order. */
function snapshot(root) {
  const out = [];
  const visit = (node) => {
    if (node.nodeType === 3) { out.push(node.nodeValue); return; }
    for (const name of ['title', 'aria-label', 'placeholder']) if (node.hasAttribute(name)) out.push(`${name}=${node.getAttribute(name)}`);
    node.childNodes.forEach(visit);
  };
  visit(root);
  return out;
}

module.exports = { h, snapshot, TextNode };
