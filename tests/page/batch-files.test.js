'use strict';
// The two batch files: their exact bytes, and, through a model of the command
// interpreter's line reading, that no file name, subfolder name or translated
// text changes what any line does.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./harness');
const { expandPercents, parseCommand, readBatch } = require('./cmd-model');

const page = createPage(['marks/batch-text']);
const buildCopyBatch = page.module('marks/batch-text').buildCopyBatch;
const buildDeleteBatch = page.module('marks/batch-text').buildDeleteBatch;
const RULE = `rem ${'='.repeat(60)}`;
const HEAD = ['@echo off', 'chcp 65001 >nul', 'setlocal DisableDelayedExpansion', RULE];
const USAGE = 'rem 使い方：このファイルを写真フォルダの直下に置いてダブルクリックしてください。';
const TRASH_LINE = 'powershell -NoProfile -ExecutionPolicy Bypass -Command "$p = $env:KIVRANA_TRASH_PATH; '
  + 'try { $root = [IO.Path]::GetPathRoot($p); $drive = New-Object IO.DriveInfo $root; '
  + "if ($drive.DriveType -ne 'Fixed' -or -not (Test-Path -LiteralPath (Join-Path $root '$Recycle.Bin'))) { exit 1 }; "
  + 'Add-Type -AssemblyName Microsoft.VisualBasic; '
  + "[Microsoft.VisualBasic.FileIO.FileSystem]::DeleteFile($p, 'OnlyErrorDialogs', 'SendToRecycleBin'); exit 0 }; "
  + 'catch { exit 1 }"';
const crlf = (lines) => Buffer.from(lines.map((line) => `${line}\r\n`).join(''), 'utf8');

test('the copy batch, byte for byte', () => {
  const want = crlf([
    ...HEAD,
    'rem Kivrana：お気に入り一括コピー用バッチ',
    'rem 対象ファイル 3 個を、サブフォルダ「セレクト 100%%」へコピーします（元ファイルは残ります）。',
    USAGE,
    RULE,
    'cd /d "%~dp0"',
    'set "DEST=%~dp0セレクト 100%%"',
    'if not exist "%DEST%" mkdir "%DEST%"',
    'set /a OK=0',
    'set /a NG=0',
    'copy /Y "%~dp0IMG_0001.JPG" "%DEST%\\IMG_0001.JPG" >nul 2>&1 && set /a OK+=1 || set /a NG+=1',
    'if not exist "%DEST%\\RAW\\2026" mkdir "%DEST%\\RAW\\2026"',
    'copy /Y "%~dp0RAW\\2026\\IMG_0001.CR3" "%DEST%\\RAW\\2026\\IMG_0001.CR3" >nul 2>&1 && set /a OK+=1 || set /a NG+=1',
    'copy /Y "%~dp0夏 (2).JPG" "%DEST%\\夏 (2).JPG" >nul 2>&1 && set /a OK+=1 || set /a NG+=1',
    'echo.',
    'echo 完了：%OK% 個のファイルを「セレクト 100%%」へコピーしました（失敗 %NG% 個 / 対象 3 個）',
    'pause',
    'endlocal',
  ]);
  const got = Buffer.from(buildCopyBatch('セレクト 100%', ['IMG_0001.JPG', 'RAW\\2026\\IMG_0001.CR3', '夏 (2).JPG']), 'utf8');
  assert.equal(got.toString('hex'), want.toString('hex'));
  assert.notEqual(got[0], 0xef, 'no byte-order mark');
});

test('the recycle-bin batch, byte for byte', () => {
  const want = crlf([
    ...HEAD,
    'rem Kivrana：削除候補をごみ箱へ移動するバッチ',
    'rem 対象は写真 1 件・ファイル 2 個です。完全削除ではなく、Windowsのゴミ箱へ移動します。',
    USAGE,
    RULE,
    'cd /d "%~dp0"',
    'set /a OK=0',
    'set /a NG=0',
    'set "KIVRANA_TRASH_PATH=%~dp0IMG_9.JPG"',
    TRASH_LINE,
    'if %errorlevel%==0 (set /a OK+=1) else (set /a NG+=1)',
    'set "KIVRANA_TRASH_PATH=%~dp0IMG_9 50%%.CR3"',
    TRASH_LINE,
    'if %errorlevel%==0 (set /a OK+=1) else (set /a NG+=1)',
    'echo.',
    'echo 完了：%OK% 個のファイルをゴミ箱へ移動しました（失敗 %NG% 個 / 対象 2 個）',
    'pause',
    'endlocal',
  ]);
  const got = Buffer.from(buildDeleteBatch(['IMG_9.JPG', 'IMG_9 50%.CR3'], 1), 'utf8');
  assert.equal(got.toString('hex'), want.toString('hex'));
});

test('the interpreter model sees what an unguarded line would do', () => {
  // Helpers that cannot fail prove nothing: each case here is a line that breaks.
  assert.equal(parseCommand('echo 完了「x & del x」').ops, '&', 'an unquoted & starts a second command');
  assert.equal(parseCommand('echo a ^& b').ops, '', 'an escaped & is text');
  assert.equal(parseCommand('copy "a & b" c >nul').ops, '>', 'inside quotes & is text');
  assert.equal(parseCommand('rem a & b').ops, '', 'a comment runs nothing');
  assert.equal(parseCommand('rem a b^').ops, '^', 'a caret at the end of a comment swallows the next line');
  assert.throws(() => expandPercents('rem 100%~ done', {}), /path operator/, '"%~" in a comment stops the batch');
  assert.equal(expandPercents('set "A=%OK%.jpg"', { OK: '7' }), 'set "A=7.jpg"', 'a single % pair expands');
  assert.equal(expandPercents('x%%OK%%y', { OK: '7' }), 'x%OK%y');
  assert.throws(() => readBatch('echo a\r\necho b', {}), /no CR LF/);
});

// Names that would change a line if the interpreter read them as code.
const HOSTILE = ['a & del x', '100%', '%OK%', '%~dp0', '50%~x', 'a^', 'a^^b', 'wow!', '!OK!', '(1)', 'a)b',
  'x > y', 'x < y', 'a|b', "it's", '‘quote’ “double”', '%%'];
// The same names in harmless letters, for the line structure to compare with.
const plainOf = (name) => name.replace(/[^\\]/g, 'a');

/** Reads a batch in the model; the interpreter starts in a folder whose own name is hostile too. */
const DP0 = 'C:\\Shots & (x) 100%\\';
const modelRun = (text) => readBatch(text, { '~dp00': DP0, '~dp0': DP0 });

/** Every line keeps the structure of the same batch with harmless names. */
function assertSameStructure(hostile, plain, what) {
  assert.equal(hostile.length, plain.length, what);
  hostile.forEach((line, i) => assert.equal(line.ops, plain[i].ops, `${what}, line ${i + 1}: ${line.line}`));
}

test('copy batch: hostile file and subfolder names stay data in every line', () => {
  for (const name of HOSTILE) {
    const sub = `sel ${name}`;
    const rels = [`${name}.JPG`, `dir ${name}\\${name}.CR3`];
    const lines = modelRun(buildCopyBatch(sub, rels));
    assertSameStructure(lines, modelRun(buildCopyBatch(plainOf(sub), rels.map(plainOf))), name);
    const copies = lines.filter((l) => l.words[0] === 'copy');
    assert.deepEqual(copies.map((l) => l.words.slice(2, 4)),
      rels.map((rel) => [DP0 + rel, `${DP0}${sub}\\${rel}`]), `${name}: copies source to destination`);
    const made = lines.filter((l) => l.words[0] === 'if' && l.words.includes('mkdir')).map((l) => l.words[3]);
    assert.deepEqual(made, [DP0 + sub, `${DP0}${sub}\\dir ${name}`], name);
    assert.ok(lines[5].expanded.includes(`「${sub}」`), `${name}: the comment names the subfolder`);
    assert.equal(lines.at(-3).printed, `完了：0 個のファイルを「${sub}」へコピーしました（失敗 0 個 / 対象 2 個）`, name);
  }
});

test('recycle-bin batch: hostile names reach PowerShell only as the variable\'s value', () => {
  for (const name of HOSTILE) {
    const rels = [`${name}.JPG`, `${name}.NEF`];
    const lines = modelRun(buildDeleteBatch(rels, 1));
    assertSameStructure(lines, modelRun(buildDeleteBatch(rels.map(plainOf), 1)), name);
    const values = [];
    for (const line of lines) {
      if (line.words[0] === 'set' && line.words[1].startsWith('KIVRANA_TRASH_PATH=')) values.push(line.words[1].split('=').slice(1).join('='));
      if (line.words[0] === 'powershell') assert.equal(line.line, TRASH_LINE, `${name}: the script is the fixed one`);
    }
    assert.deepEqual(values, rels.map((rel) => DP0 + rel), name);
  }
});

test('translated comment and echo lines cannot change a line either', () => {
  const translated = createPage(['marks/batch-text']);
  // A translation that brings quotes, operators and a caret of its own.
  translated.run(`tr = (text) => text
    .replace('完了：', 'Done & (ok): ').replace('へコピーしました', ' copied "to <this>" ^ ')
    .replace('へ移動しました', ' moved | (trash)').replace('使い方：', 'Usage & notes: ')`);
  for (const name of HOSTILE) {
    const sub = `sel ${name}`;
    const copy = modelRun(translated.run(`buildCopyBatch(${JSON.stringify(sub)}, ['a.jpg'])`));
    assertSameStructure(copy, modelRun(buildCopyBatch('sel', ['a.jpg'])), name);
    assert.equal(copy.at(-3).printed,
      `Done & (ok): 0 個のファイルを「${sub}」 copied "to <this>" ^ （失敗 0 個 / 対象 1 個）`, name);
    const trash = modelRun(translated.run(`buildDeleteBatch([${JSON.stringify(`${name}.jpg`)}], 1)`));
    assertSameStructure(trash, modelRun(buildDeleteBatch(['a.jpg'], 1)), name);
    assert.equal(trash.at(-3).printed, 'Done & (ok): 0 個のファイルをゴミ箱 moved | (trash)（失敗 0 個 / 対象 1 個）');
  }
});

test('the folder part of a relative path and the doubling of percent signs', () => {
  const relDirOf = page.module('marks/batch-text').relDirOf;
  const batEsc = page.module('marks/batch-text').batEsc;
  assert.deepEqual(['a.jpg', 'sub\\a.jpg', 'x\\y\\a.jpg', '\\a.jpg'].map(relDirOf), ['', 'sub', 'x\\y', '']);
  assert.deepEqual(['100%', '%%', 'none', '%~dp0'].map(batEsc), ['100%%', '%%%%', 'none', '%%~dp0']);
  const safe = page.module('marks/batch-text').batchSafeName;
  assert.deepEqual(['a "b".jpg', 'a*.jpg', 'a?.jpg', 'a\tb.jpg', 'a\nb.jpg', 'a\u007f.jpg', "it's & (1) 100%.jpg"].map(safe),
    [false, false, false, false, false, false, true]);
});
