'use strict';
// The feedback report: the scrubber, the lines about the current photo, the
// report's lines and the preview's full text, over the whole page in node.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openViewerPage, photoFiles, drain } = require('./viewer-page');

const plain = (value) => JSON.parse(JSON.stringify(value));

/** A page showing the given photos (the first is current), with a fixed window and browser. */
async function openFeedbackPage(names = ['1.jpg'], { navigator = {}, host } = {}) {
  const page = openViewerPage({ navigator: { userAgent: 'TestAgent/1.0', ...navigator } }, host ? { __HOST__: host } : {});
  Object.assign(page.fakes.window, { innerWidth: 1360, innerHeight: 900, devicePixelRatio: 2 });
  await drain(page);
  if (names.length) await page.openPhotos(photoFiles(names), 'shots');
  return page;
}

/** The current photo's record with these metadata fields as last shown. */
function showMetadata(page, ex, record = {}) {
  page.context.__ex = ex;
  page.context.__record = record;
  page.run('Object.assign(current(), { _ex: __ex }, __record)');
}

const exifLines = (page) => plain(page.module('services/feedback-exif').feedbackExifLines());
const line = (page, prefix) => exifLines(page).find((l) => l.startsWith(prefix));

test('the scrubber replaces folders, names, paths and photo file names, and leaves short names inside other words', async () => {
  const page = await openFeedbackPage(['1.jpg', '夏祭り.jpg']);
  page.module('library/opened-source').setRoot(null, false, '/home/aoi/写真 2024');
  const scrub = page.module('services/feedback-scrub').scrubFeedbackText;
  const cases = [
    // the current photo 1.jpg: its base stands alone only outside numbers, versions and dates
    ['version 1.19、総数 12枚、1枚目、2024-01-01', 'version 1.19、総数 12枚、1枚目、2024-01-01'],
    ['写真 1 を開いた (1)', '写真 [ファイル] を開いた ([ファイル])'],
    ['開いた：1.jpg', '開いた：[ファイル]'],
    ['shots（2枚） を開いた、shots（2枚）です', '[フォルダ] を開いた、shots（2枚）です'],
    ['/home/aoi/写真 2024 を開いた', '[フォルダ] を開いた'],
    // the pattern rules
    ['C:\\Users\\a\\b.txt', '[パス]'],
    ['見て C:\\Users\\first last\\Pictures\\x.txt です', '見て [パス] です'],
    ['C:/Users/a/b.txt', '[パス]'],
    ['\\\\nas\\photo share\\2024\\a.txt', '[パス]'],
    ['file:///home/a/b%20c.html:3:1', '[パス]'],
    ['FILE:///C:/Users/x y/z.html', '[パス]'],
    ['~/Pictures/2024', '[パス]'],
    ['/run/media/aoi/SD CARD/DCIM/100X/a.txt', '[パス]'],
    ['mounted at /mnt/card/DCIM, then', 'mounted at [パス] then'],
    ['/etc/passwd', '[パス]'],
    // a word between two names may begin the second, which may hold blanks
    ['IMG_0001.CR3 と DSC_1.nef', '[ファイル] [ファイル]'],
    ['shot.PNG, a.webp, b.gif, 夏祭り.jpg', '[ファイル], [ファイル], [ファイル], [ファイル]'],
    ['"C:\\Users\\山田 太郎\\写真\\夏.JPG"', '"[パス]"'],
    // what is no path: a single part, a fraction, a URL's host part, relative forms
    ['3/250秒 F2.8 /tmp', '3/250秒 F2.8 /tmp'],
    ['and/or Mozilla/5.0 (X11; Linux x86_64)', 'and/or Mozilla/5.0 (X11; Linux x86_64)'],
    ['https://example.com/a/b', 'https://example.com/a/b'],
    ['/home/a/b を開いた', '[パス] を開いた'],
    // the base 1 standing before a slash is replaced as the Part asks
    ['1/250秒', '[ファイル]/250秒'],
    ['a.jpgx and jpg alone', 'a.jpgx and jpg alone'],
  ];
  for (const [input, want] of cases) assert.equal(scrub(input), want, input);
  assert.equal(scrub(null), '');
  assert.equal(scrub(undefined), '');
  assert.equal(scrub(42), '42');
});

test('names with blanks, parts after an apostrophe and encoded paths are scrubbed; too much rather than too little', async () => {
  const page = await openFeedbackPage(['current.jpg']);
  const scrub = page.module('services/feedback-scrub').scrubFeedbackText;
  const cases = [
    // a photo name with blanks takes the words a blank joins to it, back to punctuation, a quote or a bracket
    ['IMG 0001.JPG が開けない', '[ファイル] が開けない'],
    ['「夏 の旅.JPG」を開くと', '「[ファイル]」を開くと'],
    ['エラー：My Trip 01.jpg', 'エラー：[ファイル]'],
    // a word with an extension of its own is no part of the name after it
    ['C:\\Users\\a\\b.txt と IMG 0001.CR3', '[パス] [ファイル]'],
    ['notes.md IMG 0001.CR3', 'notes.md [ファイル]'],
    ["failed: Aoi's trip 01.jpg, then", 'failed: [ファイル], then'],
    ['[2027-01-04 20:00:00] 写真を開いた：IMG 0001.JPG', '[2027-01-04 20:00:00] 写真を開いた：[ファイル]'],
    ['IMG_0001 (2).jpg', '[ファイル]'],
    ['見て　夏祭り　001.NEF。', '[ファイル]。'],
    ['/home/aoi/My Trip 01.jpg', '[パス]'],
    ['"C:\\Users\\a\\My Trip 01.jpg"', '"[パス]"'],
    // an apostrophe inside a folder or file name does not end the path
    ["/home/aoi/Aoi's Trip/2024/x.txt", '[パス]'],
    ["C:\\Users\\O'Brien\\Pictures\\x.txt", '[パス]'],
    ["\\\\nas\\bob's share\\x.txt", '[パス]'],
    ["/home/aoi/d'été/x.txt を開いた", '[パス] を開いた'],
    ["'/home/aoi/photos/x.txt' を開いた", "'[パス]' を開いた"],
    // encoded separators, also encoded twice
    ['%2Fhome%2Faoi%2FTrip%202024%2Fx.txt', '[パス]'],
    ['path=%2fhome%2faoi%2fx です', '[パス] です'],
    ['C%3A%5CUsers%5Caoi%5Cx.txt', '[パス]'],
    ['%252Fhome%252Faoi', '[パス]'],
    ['file:///home/aoi/Trip%202024/x.txt', '[パス]'],
    // no path: percent signs and encoded blanks alone
    ['100% で 50%off、https://example.com/a%20b', '100% で 50%off、https://example.com/a%20b'],
  ];
  for (const [input, want] of cases) assert.equal(scrub(input), want, input);
});

test('a desktop folder opened through a link: the real path the host names is scrubbed as the folder', async () => {
  const real = {
    '/home/aoi/link': '/data/Trip 2024', '/home/aoi/top': '/photos', '/home/aoi/plain': '/home/aoi/plain', '/data/a': '/data/a b',
  };
  const answers = [];
  const host = {
    core: { invoke: async () => null },
    fs: {
      readDir: async () => [],
      realPath: (dir) => new Promise((resolve) => { answers.push(() => resolve(real[dir])); }),
    },
  };
  const page = await openFeedbackPage([], { host });
  const scrub = page.module('services/feedback-scrub').scrubFeedbackText;
  const open = async (dir) => {
    await page.run(`desktopLoadFolder(${JSON.stringify(dir)})`);
    answers.shift()();
    await drain(page);
  };
  const cases = [
    ['/home/aoi/link', '/data/Trip 2024 を開いた、/home/aoi/link も', '[フォルダ] を開いた、[フォルダ] も'],
    ['/home/aoi/link', '/data/Trip 2024/x.txt', '[フォルダ]/x.txt'],
    ['/home/aoi/top', '/photos を開いた', '[フォルダ] を開いた'],
    // a real path that the opened one begins
    ['/data/a', '/data/a b と /data/a', '[フォルダ] と [フォルダ]'],
    // the real path of a folder no longer open stays
    ['/home/aoi/plain', '/photos を開いた', '/photos を開いた'],
  ];
  for (const [dir, input, want] of cases) {
    await open(dir);
    assert.equal(scrub(input), want, `${dir}: ${input}`);
  }
  // an answer that comes after another folder has opened is dropped
  const pending = page.run("desktopLoadFolder('/home/aoi/link')");
  await pending;
  await page.run("desktopLoadFolder('/home/aoi/plain')");
  answers.shift()();
  answers.shift()();
  await drain(page);
  assert.equal(page.module('library/opened-source').rootRealPath, null);
  assert.equal(page.module('library/opened-source').rootPath, '/home/aoi/plain');
});

test('before any folder is opened the source label becomes [フォルダ] wherever it stands; the patterns still run', async () => {
  const page = await openFeedbackPage([]);
  const scrub = page.module('services/feedback-scrub').scrubFeedbackText;
  assert.equal(scrub('フォルダ未選択のまま C:\\x\\y を開いた'), '[フォルダ]のまま [パス] を開いた');
  assert.match(page.module('services/feedback-report').buildFeedbackReport(), /表示中写真の構成: なし（写真未選択）/);
});

// A rule that backtracks over the whole run would not end within the guard.
test('a long run without blanks is scrubbed', { timeout: 20000 }, async () => {
  const page = await openFeedbackPage(['a.jpg']);
  const text = `${'x'.repeat(200000)} C:${'\\a b'.repeat(20000)}`;
  assert.equal(page.module('services/feedback-scrub').scrubFeedbackText(text), `${'x'.repeat(200000)} [パス] b`);
});

test('the EXIF lines of a photo: values, "—" for missing ones, trailing NULs trimmed, one decimal', async () => {
  const page = await openFeedbackPage(['IMG_1.jpg']);
  showMetadata(page, {
    make: 'Canon\0\0', model: '  EOS R5 ', lens: '', mnLens: 'RF24-70mm F2.8 L IS USM', focal: 50, focal35: 50, fnumber: 2.8,
    exposure: 0.004, iso: 100, datetime: '2024:05:01 09:15:30', px: 8192, py: 5464, orientation: 1, makerNote: true, mnSize: 4242,
  });
  assert.deepEqual(exifLines(page), [
    '【表示中写真のEXIF】', 'GPS座標と機材シリアル番号は含みません',
    'メーカー: Canon', '機種: EOS R5', 'レンズ: RF24-70mm F2.8 L IS USM',
    '焦点距離: 50.0mm', '35mm換算: 50mm', 'F値: F2.8', 'シャッター速度: 1/250秒', 'ISO: 100', '撮影日時: 2024/05/01 09:15',
    '画像サイズ: 8192 x 5464 px', '向き（Orientation）: 1', 'MakerNote: あり（4242 bytes）',
    'ピント位置の判定: MakerNoteあり・AF情報なし',
  ]);
  showMetadata(page, { make: '\0\0', focal: 24.25, exposure: 'odd', datetime: 'not a date', px: 10, makerNote: true });
  assert.deepEqual(exifLines(page).slice(2), [
    'メーカー: —', '機種: —', 'レンズ: —', '焦点距離: 24.3mm', 'F値: —', 'シャッター速度: odd', 'ISO: —', '撮影日時: not a date',
    '画像サイズ: —', '向き（Orientation）: —', 'MakerNote: あり', 'ピント位置の判定: MakerNoteあり・AF情報なし',
  ]);
});

test('without a photo or metadata the EXIF part says so; the JPEG\'s cached metadata stands in for unshown', async () => {
  assert.deepEqual(exifLines(await openFeedbackPage([])).slice(2), ['写真未選択のためEXIFなし']);
  const page = await openFeedbackPage(['a.jpg']);
  page.run('current()._ex = undefined; exifCache.clear()');
  assert.deepEqual(exifLines(page).slice(2), ['EXIF未読み込み']);
  page.run('exifCache.set(current().jpg.name + current().jpg.size, { make: "FUJIFILM" })');
  assert.equal(line(page, 'メーカー'), 'メーカー: FUJIFILM');
});

test('the focus verdict takes the first branch that applies', async () => {
  const page = await openFeedbackPage(['a.jpg']);
  const pt = { x: 0.5, y: 0.5, w: 0.1, h: 0.1, focus: true, selected: false };
  const info = { tag: '0x0026', num: 9, valid: 9, hasCoords: true };
  const cases = [
    [{ af: { display: [pt, pt], total: 9, valid: 2, info } }, '合焦エリア2件'],
    [{ afInfo: { ...info, hasCoords: false, note: 'mf' }, af: { display: [], total: 0, valid: 0 } }, 'AF情報あり・座標なし（mf）'],
    [{ afInfo: { ...info, hasCoords: false } }, 'AF情報あり・未対応形式'],
    [{ afInfo: info }, 'AF情報あり・合焦点なし（MF撮影など）'],
    [{ af: { display: [], total: 0, valid: null } }, 'AF情報あり・合焦点なし（MF撮影など）'],
    [{ makerNote: true }, 'MakerNoteあり・AF情報なし'],
    [{}, '情報なし（MakerNoteなし）'],
  ];
  for (const [ex, verdict] of cases) {
    showMetadata(page, ex, { af: null, afInfo: null });
    assert.equal(line(page, 'ピント位置の判定'), `ピント位置の判定: ${verdict}`, JSON.stringify(ex));
  }
  // the record's own focus data wins over the metadata's
  showMetadata(page, { makerNote: true }, { af: { display: [pt], total: 1, valid: 1 }, afInfo: { ...info, note: 'code', maker: 'pentax' } });
  assert.equal(line(page, 'ピント位置の判定'), 'ピント位置の判定: 合焦エリア1件');
  assert.equal(line(page, 'AF関連タグ'), 'AF関連タグ: tag=0x0026 num=9 valid=9 hasCoords=true note=code maker=pentax');
  assert.equal(line(page, '合焦エリア数'), '合焦エリア数: 1（total=1 valid=1）');
  assert.equal(line(page, 'AFエリア座標'), 'AFエリア座標(x,y,w,h): (0.5000,0.5000,0.1000x0.1000,focus)');
  showMetadata(page, {}, { af: null, afInfo: { tag: '', num: null, hasCoords: false } });
  assert.equal(line(page, 'AF関連タグ'), 'AF関連タグ: tag=— num=— valid=— hasCoords=false');
});

test('60 points and 200 tags at most, then the count of the rest; Pentax codes and Sony settings', async () => {
  const page = await openFeedbackPage(['a.jpg']);
  const points = Array.from({ length: 61 }, (_, i) => ({ x: i / 100, y: 1 / 3, w: 0.02, h: 0.03, focus: i === 0, selected: i < 2 }));
  const tags = Array.from({ length: 201 }, (_, i) => ({ tag: i * 257, type: 3, count: i }));
  showMetadata(page, { mnTags: tags, pentaxAfCode: [3, 17], sonyAf: { focusMode: 'AF-C', afArea: 'Wide' } },
    { af: { display: points, total: 61, valid: 61 }, afInfo: null });
  const coords = line(page, 'AFエリア座標').slice('AFエリア座標(x,y,w,h): '.length);
  assert.ok(coords.startsWith('(0.0000,0.3333,0.0200x0.0300,focus,selected) (0.0100,0.3333,0.0200x0.0300,selected) (0.0200,'));
  assert.ok(coords.endsWith('(0.5900,0.3333,0.0200x0.0300) …他1件'), coords.slice(-60));
  assert.equal(coords.split(') (').length, 60);
  const list = line(page, 'MakerNoteタグ一覧').slice('MakerNoteタグ一覧: '.length);
  assert.ok(list.startsWith('0x0000(type3,count0) 0x0101(type3,count1) '));
  assert.ok(list.endsWith(' 0xc7c7(type3,count199) …他1件'), list.slice(-60));
  assert.equal(list.split(' ').length, 201, '200 tags and the rest');
  assert.equal(line(page, '測距点コード'), '測距点コード: (3, 17)');
  assert.equal(line(page, 'Sony AF'), 'Sony AF: {"focusMode":"AF-C","afArea":"Wide"}');
  showMetadata(page, { mnTags: tags.slice(0, 200) }, { af: { display: points.slice(0, 60), total: 60, valid: 60 } });
  assert.ok(!line(page, 'MakerNoteタグ一覧').includes('…他'));
  assert.ok(!line(page, 'AFエリア座標').includes('…他'));
});

test('the composition and memory lines', async () => {
  const page = await openFeedbackPage(['a.jpg', 'a.cr3', 'b.cr3', 'b.dng', 'c.nef', 'd.jpg']);
  const composition = () => page.module('services/feedback-report').buildFeedbackReport().split('\n').find((l) => l.startsWith('表示中写真の構成'));
  const cases = [['a', 'JPG+RAW（RAW 1件）'], ['b', 'RAWのみ（RAW 2件）'], ['c', 'RAWのみ'], ['d', 'JPGのみ']];
  for (const [key, want] of cases) {
    page.run(`setCurIdx(viewList.findIndex((it) => it.key === ${JSON.stringify(key)}))`);
    assert.equal(composition(), `表示中写真の構成: ${want}`, key);
  }

  const memory = (p) => p.module('services/feedback-report').buildFeedbackReport().split('\n').find((l) => l.startsWith('メモリ量'));
  const host = { core: { invoke: async (cmd) => (cmd === 'total_memory_mb' ? 8000 : null) } };
  const desktop = await openFeedbackPage([], { host });
  assert.equal(memory(desktop), 'メモリ量: total_memory_mb: 8000 MB（約7.8 GB）');
  desktop.module('pipeline/tiers').onHostMemory(16384);
  assert.equal(memory(desktop), 'メモリ量: total_memory_mb: 16384 MB（約16 GB）');
  assert.equal(memory(await openFeedbackPage([], { navigator: { deviceMemory: 8 } })), 'メモリ量: deviceMemory: 約8 GB');
  assert.equal(memory(await openFeedbackPage([])), 'メモリ量: 不明');
});

test('a golden report from a fixed state', async () => {
  const page = await openFeedbackPage(['IMG_0007.jpg', 'IMG_0008.jpg']);
  page.fakes.localStorage.setItem('kv_settings_v1', JSON.stringify({ stale: true }));
  page.run('toggleFav(); setViewMode("fav"); logOp("開いた C:\\\\Users\\\\aoi\\\\DCIM\\\\IMG_0007.JPG")');
  page.el('filterSel').value = 'jpg';
  showMetadata(page, { make: 'NIKON', model: 'Z 6', focal: 35, makerNote: false });
  const report = page.module('services/feedback-report').buildFeedbackReport();
  const snapshot = JSON.stringify(plain(page.module('services/feedback-report').feedbackSettingsSnapshot()), null, 2);
  assert.equal(report, [
    'Kivrana フィードバックレポート',
    'バージョン: version 1.19／ブラウザ版',
    '日時: 2026-03-02 09:05:03',
    'モード: セレクトモード（select）',
    'ウィンドウサイズ: 1360 x 900（devicePixelRatio 2）',
    'UserAgent: TestAgent/1.0',
    'メモリ量: 不明',
    '写真: 総数 2枚／お気に入り 1件／削除候補 0件',
    '表示中写真の構成: JPGのみ',
    '表示フィルター: jpg／表示切替: お気に入りのみ',
    '',
    '【表示中写真のEXIF】', 'GPS座標と機材シリアル番号は含みません',
    'メーカー: NIKON', '機種: Z 6', 'レンズ: —', '焦点距離: 35.0mm', 'F値: —', 'シャッター速度: —', 'ISO: —', '撮影日時: —',
    '画像サイズ: —', '向き（Orientation）: —', 'MakerNote: なし', 'ピント位置の判定: 情報なし（MakerNoteなし）',
    '',
    '【設定スナップショット（kv_settings_v1）】',
    snapshot,
    '',
    '【操作ログ（前回セッション）】', '（なし）',
    '',
    '【操作ログ（今回セッション）】',
    '[2026-03-02 09:05:03] アプリ起動（version 1.19）',
    '[2026-03-02 09:05:03] フォルダ／写真を開いた：2枚',
    '[2026-03-02 09:05:03] 表示切替：お気に入りのみ',
    '[2026-03-02 09:05:03] 開いた [パス]',
    '',
    '【エラーログ（前回セッション）】', '（なし）',
    '',
    '【エラーログ（今回セッション）】', '（なし）',
  ].join('\n'));
});

test('the snapshot writes the settings first and keeps the 18 fields present, in their order', async () => {
  const page = await openFeedbackPage([]);
  assert.deepEqual(Object.keys(page.module('services/feedback-report').feedbackSettingsSnapshot()), [
    'afOn', 'overlayOn', 'pillLocked', 'filmOn', 'viewFilmOn', 'afOpacity', 'cacheMode', 'loupeZoom', 'filmRatio',
    'sideRatio', 'sideOpen', 'filmCollapsed', 'topOpen', 'lang', 'fontSize', 'sideLayout', 'sortKey', 'sortDir',
  ]);
  page.fakes.localStorage.failing = true;
  assert.deepEqual(plain(page.module('services/feedback-report').feedbackSettingsSnapshot()), {}, 'unreadable storage gives an empty snapshot');
});

test('the full text: the scrubbed message, or "（なし）" for an empty or blank one, then the report', async () => {
  const page = await openFeedbackPage(['a.jpg']);
  let focused = 0;
  page.el('feedbackMessage').focus = () => { focused += 1; };
  page.module('services/feedback').openFeedbackDialog();
  assert.equal(focused, 1);
  assert.equal(page.el('feedbackModal').hidden, false);
  const report = page.module('services/feedback').feedbackReport;
  const cases = [['', '（なし）'], [' \n\t ', '（なし）'], ['  固まった C:\\x\\y.txt\n', '  固まった [パス]\n']];
  for (const [message, shown] of cases) {
    page.el('feedbackMessage').value = message;
    assert.equal(page.module('services/feedback').feedbackFullText(), `【メッセージ】\n${shown}\n\n【レポート】\n${report}`, JSON.stringify(message));
  }
  assert.ok(report.endsWith('フィードバックダイアログを開いた\n\n【エラーログ（前回セッション）】\n（なし）\n\n【エラーログ（今回セッション）】\n（なし）'));
});

test('the desktop build names the program and its version once the update check knows it', async () => {
  const host = { core: { invoke: async () => null } };
  const page = await openFeedbackPage([], { host });
  const version = () => page.module('services/feedback-report').buildFeedbackReport().split('\n')[1];
  assert.equal(version(), 'バージョン: version 1.19／EXE版（Desktop）');
  page.run('currentVersion = "1.19.0"');
  assert.equal(version(), 'バージョン: version 1.19（EXE版 1.19.0）／EXE版（Desktop）');
});

test('a build whose endpoint host is left on its placeholder offers copying only and says so; send does nothing', async () => {
  const page = await openFeedbackPage(['a.jpg']);
  const hasEndpoint = page.module('services/feedback').hasFeedbackEndpoint;
  const hosts = [
    ['feedback.invalid', false], ['FEEDBACK.INVALID:443', false], ['@KIVRANA_FEEDBACK_HOST@', false], ['', false],
    ['feedback.example.com', true], ['127.0.0.1:8443', true], ['invalid.example', true],
  ];
  for (const [host, expected] of hosts) assert.equal(hasEndpoint(host), expected, host);

  // the page in node is not packed: its host is the placeholder
  let fetched = 0;
  page.context.fetch = async () => { fetched += 1; return { ok: true, status: 200 }; };
  page.el('feedbackMessage').focus = () => {};
  page.module('services/feedback').openFeedbackDialog();
  assert.deepEqual([page.el('btnFeedbackSend').hidden, page.el('feedbackCopyOnly').hidden], [true, false]);
  assert.equal(page.el('btnFeedbackCopy').classList.contains('primary'), true);
  await page.module('services/feedback').sendFeedback();
  assert.deepEqual([fetched, page.el('btnFeedbackSend').textContent], [0, '送信する']);
});
