'use strict';
// A small model of how the Windows command interpreter reads one line of a
// batch file: first "%" expansion, then quotes, carets and the operators
// & | < > ( ) outside quotes. It is enough to see whether data inserted into a
// line can change what the line does.

const PATH_MODIFIERS_RE = /^%~([fdpnxsatz]*)([0-9])/i;
const OPERATORS = '&|<>()';

/**
 * Phase one: "%%" is a percent sign, "%~mods<digit>" an argument, "%<digit>"
 * and "%*" arguments, "%NAME%" a variable (empty when unset), a lone "%" drops out.
 * Any other "%~" stops the whole batch, which is thrown here.
 * @param {string} line @param {Record<string, string>} env variables by upper-case name, arguments as "~dp0" etc.
 */
function expandPercents(line, env) {
  let out = '';
  let i = 0;
  while (i < line.length) {
    const ch = line[i];
    if (ch !== '%') {
      out += ch;
      i += 1;
      continue;
    }
    const next = line[i + 1];
    if (next === '%') {
      out += '%';
      i += 2;
    } else if (next === '~') {
      const arg = PATH_MODIFIERS_RE.exec(line.slice(i));
      if (!arg) throw new Error(`invalid path operator at ${i}: ${line}`);
      out += env[`~${arg[1].toLowerCase()}${arg[2]}`] || '';
      i += arg[0].length;
    } else if (next !== undefined && /[0-9*]/.test(next)) {
      out += env[next] || '';
      i += 2;
    } else {
      const close = line.indexOf('%', i + 1);
      if (close < 0) {
        i += 1;
      } else {
        out += env[line.slice(i + 1, close).toUpperCase()] || '';
        i = close + 1;
      }
    }
  }
  return out;
}

/**
 * Phase two: the operators outside quotes (the line's structure), and the
 * words split at blanks outside quotes with quotes and escaping carets removed.
 * A caret at the very end continues the line ("^" in ops). A REM line keeps only its words.
 */
function parseCommand(text) {
  let ops = '';
  const words = [];
  let word = null;
  let quoted = false;
  const flush = () => {
    if (word !== null) words.push(word);
    word = null;
  };
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"') quoted = false;
      else word += ch;
    } else if (ch === '"') {
      quoted = true;
      word = word || '';
    } else if (ch === '^') {
      if (i + 1 < text.length) word = (word || '') + text[++i];
      else ops += '^';
    } else if (OPERATORS.includes(ch)) {
      flush();
      ops += ch;
    } else if (ch === ' ' || ch === '\t') {
      flush();
    } else {
      word = (word || '') + ch;
    }
  }
  flush();
  if (words.length && words[0].toLowerCase() === 'rem') return { ops: ops.endsWith('^') ? '^' : '', words };
  return { ops, words };
}

/** What an echo command prints: carets outside quotes escape, quotes are printed. */
function echoed(text) {
  const body = text.replace(/^echo /i, '');
  let out = '';
  let quoted = false;
  for (let i = 0; i < body.length; i += 1) {
    const ch = body[i];
    if (ch === '"') quoted = !quoted;
    if (!quoted && ch === '^') {
      out += body[++i] || '';
      continue;
    }
    out += ch;
  }
  return out;
}

/**
 * Reads a whole batch text line by line: every line's structure, words and (for
 * echo lines) printed text; `set "NAME=value"` and `set /a NAME=n` update env.
 * @param {string} text CR LF lines
 * @param {Record<string, string>} env
 */
function readBatch(text, env) {
  const lines = text.split('\r\n');
  if (lines.pop() !== '') throw new Error('the last line has no CR LF');
  return lines.map((line) => {
    if (line.includes('\n') || line.includes('\r')) throw new Error(`a bare line end in: ${line}`);
    const expanded = expandPercents(line, env);
    const command = parseCommand(expanded);
    const [verb, first] = command.words;
    if (verb === 'set' && first === '/a') {
      const [name, value] = command.words[2].split('=');
      env[name.toUpperCase()] = value;
    } else if (verb === 'set' && first && first.includes('=')) {
      const at = first.indexOf('=');
      env[first.slice(0, at).toUpperCase()] = first.slice(at + 1);
    }
    return { line, expanded, ...command, printed: verb && verb.toLowerCase() === 'echo' ? echoed(expanded) : null };
  });
}

module.exports = { expandPercents, parseCommand, readBatch };
