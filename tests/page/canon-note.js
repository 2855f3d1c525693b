'use strict';
// Canon maker notes as bytes: an IFD without a header of its own inside the Exif IFD of a TIFF.
const { TYPE, buildTiff } = require('./tiff-writer.js');

const w16 = (n, le) => { const b = Buffer.alloc(2); le ? b.writeUInt16LE(n & 0xFFFF) : b.writeUInt16BE(n & 0xFFFF); return b; };
const w32 = (n, le) => { const b = Buffer.alloc(4); le ? b.writeUInt32LE(n) : b.writeUInt32BE(n); return b; };
const shorts = (vals, le) => Buffer.concat(vals.map((v) => w16(v, le)));

/** An AF array entry of 16-bit values. */
const afEntry = (vals, le, tag = 0x0026) => ({ tag, type: TYPE.SHORT, data: shorts(vals, le) });

/**
 * A Canon maker note: `rel` bytes of padding, then an IFD of `entries` in byte order `le`
 * and their values; value offsets count from the TIFF start (`at`), or from the note start
 * for the note or an entry with `base` "note".
 */
function canonNote({ le = true, rel = 0, entries, base = 'tiff', head = Buffer.alloc(0) }) {
  return (at) => {
    const ifdAt = head.length + rel;
    let valueAt = ifdAt + 2 + 12 * entries.length + 4;
    const values = [];
    const dir = [w16(entries.length, le)];
    for (const e of entries) {
      const count = e.count ?? e.data.length / { 1: 1, 2: 1, 3: 2, 7: 1 }[e.type];
      let field;
      if (e.data.length <= 4) field = Buffer.concat([e.data, Buffer.alloc(4 - e.data.length)]);
      else {
        field = w32(valueAt + ((e.base ?? base) === 'tiff' ? at : 0), le);
        values.push(e.data);
        valueAt += e.data.length;
      }
      dir.push(w16(e.tag, le), w16(e.type, le), w32(count, le), field);
    }
    return Buffer.concat([head, Buffer.alloc(rel), ...dir, w32(0, le), ...values]);
  };
}

/** A TIFF in byte order `le` whose Exif IFD holds the maker note built by `note` (a function of its own position). */
function withCanonNote(note, { le = true, model = 'Canon EOS 5D', orientation = 1 } = {}) {
  const build = (bytes) => buildTiff({
    le,
    ifd0: [{ tag: 0x010F, type: TYPE.ASCII, value: 'Canon' }, { tag: 0x0110, type: TYPE.ASCII, value: model },
      { tag: 0x0112, type: TYPE.SHORT, value: orientation }],
    exif: [{ tag: 0x927C, type: TYPE.UNDEFINED, raw: bytes }],
  });
  const first = build(note(0));
  return build(note(first.indexOf(note(0))));
}

module.exports = { w16, w32, shorts, afEntry, canonNote, withCanonNote };
