// The text of the two Windows batch files: one copies the favourites into a
// subfolder, one moves the deletion candidates to the recycle bin. Both lie in
// the photo folder's root, so "%~dp0" (their own folder) is the base of every
// path. Names reach the command interpreter only as data: inside double
// quotes with "%" doubled, and caret-escaped where a line shows them unquoted.

import { tr } from '../i18n/translate.js';

export const COPY_BATCH_NAME = 'kivrana-favorites-copy.bat';
export const DELETE_BATCH_NAME = 'kivrana-delete-to-trash.bat';

const RULE_LINE = `rem ${'='.repeat(60)}`;
const USAGE_LINE = 'rem 使い方：このファイルを写真フォルダの直下に置いてダブルクリックしてください。';
const TRASH_PATH_VAR = 'KIVRANA_TRASH_PATH';
// Reads the path from the variable only. Outside a fixed local drive with a
// recycle bin (removable, network, UNC) the move would delete the file for
// good, so it exits 1 there. Single quotes only: the script stands in double quotes.
const TRASH_SCRIPT = [
  `$p = $env:${TRASH_PATH_VAR}`,
  "try { $root = [IO.Path]::GetPathRoot($p); $drive = New-Object IO.DriveInfo $root",
  "if ($drive.DriveType -ne 'Fixed' -or -not (Test-Path -LiteralPath (Join-Path $root '$Recycle.Bin'))) { exit 1 }",
  'Add-Type -AssemblyName Microsoft.VisualBasic',
  "[Microsoft.VisualBasic.FileIO.FileSystem]::DeleteFile($p, 'OnlyErrorDialogs', 'SendToRecycleBin'); exit 0 }",
  'catch { exit 1 }',
].join('; ');
const CARET_SPECIALS = '^&|<>()';
const BATCH_UNSAFE_RE = /["*?\u0000-\u001f\u007f]/;

/** Doubles every "%", a literal percent sign in a batch line. @param {string} text */
export const batEsc = (text) => String(text).replace(/%/g, '%%');

/** The part of a relative path before its last "\", or empty. @param {string} rel */
export function relDirOf(rel) {
  const at = rel.lastIndexOf('\\');
  return at < 0 ? '' : rel.slice(0, at);
}

/** A name the batch files can carry: no '"', "*", "?" or control character. @param {string} rel */
export const batchSafeName = (rel) => !BATCH_UNSAFE_RE.test(rel);

/** A caret before each of ^ & | < > ( ) outside double quotes, where the interpreter would act on it. */
function caretEscape(line) {
  let quoted = false;
  let out = '';
  for (const ch of line) {
    if (ch === '"') quoted = !quoted;
    else if (!quoted && CARET_SPECIALS.includes(ch)) out += '^';
    out += ch;
  }
  return out;
}

/** @param {string[]} lines */
const withCrLf = (lines) => lines.map((line) => `${line}\r\n`).join('');

/** Lines 1 to 9 of both batches; the two translated comment lines come with their values inserted. */
function batchHead(titleLine, aboutLine) {
  return [
    '@echo off',
    'chcp 65001 >nul',
    'setlocal DisableDelayedExpansion',
    RULE_LINE,
    tr(titleLine),
    tr(aboutLine),
    tr(USAGE_LINE),
    RULE_LINE,
    'cd /d "%~dp0"',
  ];
}

/** The closing lines; the counts line is shown unquoted, so it is caret-escaped after translation. */
function batchTail(echoLine) {
  return ['echo.', caretEscape(tr(echoLine)), 'pause', 'endlocal'];
}

/**
 * Copies every path into the subfolder, keeping the folder part of each, replacing files there.
 * @param {string} subfolder the subfolder name, its levels separated by "\"
 * @param {string[]} rels paths below the photo folder, "\" between folders
 */
export function buildCopyBatch(subfolder, rels) {
  const n = rels.length;
  const sub = batEsc(subfolder);
  const lines = [
    ...batchHead('rem Kivrana：お気に入り一括コピー用バッチ',
      `rem 対象ファイル ${n} 個を、サブフォルダ「${sub}」へコピーします（元ファイルは残ります）。`),
    `set "DEST=%~dp0${sub}"`,
    'if not exist "%DEST%" mkdir "%DEST%"',
    'set /a OK=0',
    'set /a NG=0',
  ];
  for (const rel of rels) {
    const dir = batEsc(relDirOf(rel));
    const path = batEsc(rel);
    if (dir) lines.push(`if not exist "%DEST%\\${dir}" mkdir "%DEST%\\${dir}"`);
    lines.push(`copy /Y "%~dp0${path}" "%DEST%\\${path}" >nul 2>&1 && set /a OK+=1 || set /a NG+=1`);
  }
  lines.push(...batchTail(`echo 完了：%OK% 個のファイルを「${sub}」へコピーしました（失敗 %NG% 個 / 対象 ${n} 個）`));
  return withCrLf(lines);
}

/**
 * Moves every path to the recycle bin through PowerShell, counting successes and failures.
 * @param {string[]} rels paths below the photo folder
 * @param {number} photos the number of candidate photos they belong to
 */
export function buildDeleteBatch(rels, photos) {
  const n = rels.length;
  const lines = [
    ...batchHead('rem Kivrana：削除候補をごみ箱へ移動するバッチ',
      `rem 対象は写真 ${photos} 件・ファイル ${n} 個です。完全削除ではなく、Windowsのゴミ箱へ移動します。`),
    'set /a OK=0',
    'set /a NG=0',
  ];
  for (const rel of rels) {
    lines.push(
      `set "${TRASH_PATH_VAR}=%~dp0${batEsc(rel)}"`,
      `powershell -NoProfile -ExecutionPolicy Bypass -Command "${TRASH_SCRIPT}"`,
      'if %errorlevel%==0 (set /a OK+=1) else (set /a NG+=1)',
    );
  }
  lines.push(...batchTail(`echo 完了：%OK% 個のファイルをゴミ箱へ移動しました（失敗 %NG% 個 / 対象 ${n} 個）`));
  return withCrLf(lines);
}
