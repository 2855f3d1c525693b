// __HOST__.dialog: the file and folder picker, message and yes/no boxes (both
// through the host's one message operation), and a save-as dialog for a text.
(() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.dialog) return;
  const call = (op, args) => host.core.invoke('dialog.' + op, args);
  const box = (text, options, buttons) => {
    const o = typeof options === 'string' ? { title: options } : (options || {});
    return call('message', { text: String(text), title: o.title, kind: o.kind, buttons });
  };
  const dialog = Object.freeze({
    // The chosen path, a list of them with {multiple: true}, or null when cancelled.
    open: (options) => {
      const o = options || {};
      return call('open', { directory: Boolean(o.directory), multiple: Boolean(o.multiple), title: o.title });
    },
    message: (text, options) => box(text, options, 'ok').then(() => undefined),
    // True when the user chose "Yes".
    ask: (text, options) => box(text, options, 'yesNo').then((yes) => yes === true),
    // Writes the text where the user chooses, {defaultName} suggested in the
    // Downloads folder: the path written, or null when cancelled.
    saveText: (text, options) => {
      const o = options || {};
      return call('saveText', { text: String(text), defaultName: o.defaultName, title: o.title });
    },
  });
  Object.defineProperty(host, 'dialog', { value: dialog, enumerable: true });
})();
