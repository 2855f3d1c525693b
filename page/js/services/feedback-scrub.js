// The feedback report's scrubber: folder paths and photo file names never
// leave the machine, whether they stand in a log entry, an error text or the
// user's own message.

import { current } from '../library/view-list.js';
import { NO_SOURCE_LABEL, rootPath, sourceLabel } from '../library/opened-source.js';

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
// (blanks inside allowed) ends with a separator, the last part has no blank.
const folderParts = (sep) => String.raw`(?:[^\s"'\\/]+(?: +[^\s"'\\/]+)*${sep})`;
const ANY_SEP = String.raw`[\\/]`;
const LAST = String.raw`[^\s"']*`;
// Not after a character that makes a slash part of a word, a URL or a relative path.
const PATH_START = String.raw`(?<![A-Za-z0-9_.:/\\~-])`;
const PHOTO_EXT = 'jpe?g|cr3|cr2|dng|nef|arw|raf|orf|rw2|pef|raw|png|webp|gif';

/** @type {[RegExp, string][]} in order: URLs and drive forms before the slash rules see their parts */
const PATTERN_RULES = [
  [new RegExp(String.raw`file:/*${folderParts(ANY_SEP)}*${LAST}`, 'gi'), PATH],
  // a drive letter starts a word, so "https://" is no drive
  [new RegExp(String.raw`(?<![A-Za-z0-9])[A-Za-z]:${ANY_SEP}${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  [new RegExp(String.raw`\\\\(?=[^\s"'])${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  [new RegExp(String.raw`${PATH_START}~${ANY_SEP}${folderParts(ANY_SEP)}*${LAST}`, 'g'), PATH],
  // an absolute POSIX path of two or more parts
  [new RegExp(String.raw`${PATH_START}/${folderParts('/')}+${LAST}`, 'g'), PATH],
  // bounded, so a long run without blanks stays linear
  [new RegExp(String.raw`[^\s/\\]{1,255}\.(?:${PHOTO_EXT})\b`, 'gi'), FILE],
];

/** The text with the open folder, the current photo's names, paths and photo file names replaced. */
export function scrubFeedbackText(text) {
  let s = text == null ? '' : String(text);
  try {
    s = replaceStandalone(s, rootPath, FOLDER);
    // the fixed text of no source is replaced wherever it stands
    s = sourceLabel === NO_SOURCE_LABEL ? s.split(NO_SOURCE_LABEL).join(FOLDER) : replaceStandalone(s, sourceLabel, FOLDER);
    const cur = current();
    if (cur) {
      s = replaceStandalone(s, cur.displayName, FILE);
      s = replaceStandalone(s, cur.base, FILE);
    }
  } catch (_) { /* without a folder or photo only the patterns below apply */ }
  for (const [re, by] of PATTERN_RULES) s = s.replace(re, by);
  return s;
}
