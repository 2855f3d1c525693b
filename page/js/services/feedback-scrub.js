// The feedback report's scrubber: folder paths and photo file names never
// leave the machine, whether they stand in a log entry, an error text or the
// user's own message.

import { current } from '../library/view-list.js';
import { NO_SOURCE_LABEL, openedFolderPaths, sourceLabel } from '../library/opened-source.js';

const FOLDER = '[フォルダ]';
const FILE = '[ファイル]';
const PATH = '[パス]';

// Characters that continue a name: a value replaced exactly must not stand next to one,
// so a photo named 1.jpg leaves "1.19", "1枚" and the dates alone.
const NAME_CHAR = String.raw`[\p{L}\p{N}_.\-]`;

const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** text with every standalone occurrence of value (when it is a non-empty text) replaced. */
function replaceStandalone(text, value, by) {
  if (typeof value !== 'string' || value === '') return text;
  const re = new RegExp(`(?<!${NAME_CHAR})${escapeRegExp(value)}(?!${NAME_CHAR})`, 'gu');
  return text.replace(re, () => by);
}

// A path goes on across blanks while more separators follow: each folder part
// (blanks and apostrophes inside allowed) ends with a separator; the last part
// has no blank, and an apostrophe continues it unless a blank or a quote follows.
const folderParts = (sep) => String.raw`(?:[^\s"\\/]+(?: +[^\s"\\/]+)*${sep})`;
const ANY_SEP = String.raw`[\\/]`;
const LAST = String.raw`(?:[^\s"']|'(?=[^\s"']))*`;
// Not after a character that makes a slash part of a word, a URL or a relative path.
const PATH_START = String.raw`(?<![A-Za-z0-9_.:/\\~-])`;
const PHOTO_EXT = 'jpe?g|cr3|cr2|dng|nef|arw|raf|orf|rw2|pef|raw|png|webp|gif';

/** @type {[RegExp, string][]} in order: URLs and drive forms before the slash rules see their parts */
const PATTERN_RULES = [
  // a run holding an encoded "/" or "\" (also encoded twice) is an encoded path; taken
  // from the run's start only, so a long run without one is read once
  [/(?<![^\s"'<>])[^\s"'<>]*?%(?:25)*(?:2f|5c)[^\s"'<>]*/gi, PATH],
  [new RegExp(String.raw`file:/*${folderParts(ANY_SEP)}*${LAST}`, 'gi'), PATH],
  // a drive letter starts a word, so "https://" is no drive
  [new RegExp(String.raw`(?<![A-Za-z0-9])[A-Za-z]:${ANY_SEP}${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  [new RegExp(String.raw`\\\\(?=[^\s"'])${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  [new RegExp(String.raw`${PATH_START}~${ANY_SEP}${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  // an absolute POSIX path of two or more parts
  [new RegExp(String.raw`${PATH_START}/${folderParts('/')}+${LAST}`, 'g'), PATH],
];

// The last part of a photo file name, bounded so that a long run without blanks stays linear.
const PHOTO_NAME_END_RE = new RegExp(String.raw`[^\s/\\]{1,255}\.(?:${PHOTO_EXT})\b`, 'gi');
// What ends a name with blanks, read back from its last part: separators, quotes,
// brackets and sentence punctuation.
const NAME_STOP_RE = /[\s/\\"“”「」『』<>|:：;；,，、。!！?？[\]]/;
const NAME_BLANK_RE = /[ \u3000]/;
// A word ending like a file name with its own extension is a name of its own.
const OWN_EXTENSION_RE = /\.[A-Za-z][A-Za-z0-9]{0,3}$/;
const NAME_MAX = 255;

/**
 * Where the photo name ending at end begins: words joined to it by blanks
 * belong to it, back to a stop character, a word with an extension of its
 * own, the previous name (from) or 255 characters. A name with blanks cannot
 * be told from the words before it, so they go with it.
 */
function photoNameStart(text, start, end, from) {
  let at = start;
  for (;;) {
    let blank = at;
    while (blank > from && NAME_BLANK_RE.test(text[blank - 1])) blank -= 1;
    if (blank === at) return at;
    let word = blank;
    while (word > from && end - word < NAME_MAX && !NAME_STOP_RE.test(text[word - 1])) word -= 1;
    if (word === blank || OWN_EXTENSION_RE.test(text.slice(word, blank))) return at;
    at = word;
  }
}

/** The text with every photo file name, blanks inside it too, replaced. */
function scrubPhotoNames(text) {
  let out = '';
  let done = 0;
  for (const m of text.matchAll(PHOTO_NAME_END_RE)) {
    const end = m.index + m[0].length;
    out += text.slice(done, photoNameStart(text, m.index, end, done)) + FILE;
    done = end;
  }
  return out + text.slice(done);
}

/** The text with the open folder, the current photo's names, paths and photo file names replaced. */
export function scrubFeedbackText(text) {
  let s = text == null ? '' : String(text);
  try {
    // the longer first, so that neither leaves the end of the other behind
    for (const folder of openedFolderPaths()) s = replaceStandalone(s, folder, FOLDER);
    // the fixed text of no source is replaced wherever it stands
    s = sourceLabel === NO_SOURCE_LABEL ? s.split(NO_SOURCE_LABEL).join(FOLDER) : replaceStandalone(s, sourceLabel, FOLDER);
    const cur = current();
    if (cur) {
      s = replaceStandalone(s, cur.displayName, FILE);
      s = replaceStandalone(s, cur.base, FILE);
    }
  } catch (_) { /* without a folder or photo only the patterns below apply */ }
  s = scrubPhotoNames(s);
  for (const [re, by] of PATTERN_RULES) s = s.replace(re, by);
  return s;
}
