// The metadata of the shown photo.

import { announce } from '../core/changes.js';
import { mainImg } from '../core/dom.js';
import { current } from '../library/view-list.js';
import { exifLines, setFullDims } from '../metadata/display-lines.js';
import { mergeOverPreview, parseExif, primaryRawFile, rawCachePrefix } from '../metadata/read.js';
import { updateAfMarker } from './markers.js';
import { showExifLines } from './overlay.js';

const present = (v) => v !== null && v !== undefined && v !== '';

/** A RAW body without any of the fields a preview's EXIF could supply. */
function lacksIdentity(r) {
  return !present(r.make) && !present(r.model) && !present(r.datetime) &&
    (r.lat === null || r.lat === undefined) && !present(r.af) && !present(r.afInfo);
}

/** The photo's ExifResult: its JPEG, else its main RAW file, completed from the preview. */
async function readPhotoMetadata(item) {
  if (item.jpg) return parseExif(item.jpg);
  const raw = primaryRawFile(item);
  const result = await parseExif(raw, rawCachePrefix(raw) + item.key);
  if (!lacksIdentity(result) || !item.prevBlob) return result;
  try {
    return mergeOverPreview(await parseExif(item.prevBlob, `prev:${item.key}`), result);
  } catch (_) {
    return result;
  }
}

function recordMetadata(item, ex) {
  setFullDims(item, ex);
  item._ex = ex;
  item.af = ex.af || null;
  item.afInfo = ex.afInfo || null;
  item.makerNote = ex.makerNote === true;
  item.exMake = typeof ex.make === 'string' && ex.make ? ex.make : null;
  item.orientation = ex.orientation || 1;
}

export function readShownMetadata(item) {
  readPhotoMetadata(item).then((ex) => {
    if (current() !== item) return;
    recordMetadata(item, ex);
    const natW = item.fullW || (mainImg && mainImg.naturalWidth) || 0;
    const natH = item.fullH || (mainImg && mainImg.naturalHeight) || 0;
    showExifLines(item, exifLines(item, ex, natW, natH));
    updateAfMarker();
    announce('stage');
  });
}
