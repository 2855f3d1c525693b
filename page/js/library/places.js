// Places: photos grouped by their positions, about 500 m to a place.

import { $ } from '../core/dom.js';
import { setGroupFilter, renderBursts } from './bursts.js';
import { items } from './records.js';
import { scanProgress } from './scan-state.js';
import { applyFilter, isSet, setCurIdx } from './view-list.js';

/** @typedef {{id: number, lat: number, lon: number, keys: string[]}} PlaceCluster */

const EARTH_RADIUS_M = 6371000;
const PLACE_RADIUS_M = 500;

/** @type {PlaceCluster[]} */ export let clusters = [];
/** @type {number|null} */ export let placeFilter = null;

/** The previous source's places are gone. */
export function resetPlaces() {
  clusters = [];
  placeFilter = null;
}

/** @param {number|null} id */
export function setPlaceFilter(id) {
  placeFilter = id;
}

/**
 * Takes photos out of the places: places left empty go, the rest are numbered
 * from 0 in their order; the filter stays on its place, or is cleared with it.
 * @param {Set<string>} keys
 */
export function dropFromPlaces(keys) {
  const filtered = isSet(placeFilter) ? clusters.find((c) => c.id === placeFilter) : undefined;
  for (const c of clusters) c.keys = c.keys.filter((key) => !keys.has(key));
  clusters = clusters.filter((c) => c.keys.length);
  clusters.forEach((c, i) => { c.id = i; });
  placeFilter = filtered && clusters.includes(filtered) ? filtered.id : null;
}

const radians = (deg) => (deg * Math.PI) / 180;

/** Great-circle distance in metres between two points given in degrees. */
export function haversine(lat1, lon1, lat2, lon2) {
  const dLat = radians(lat2 - lat1);
  const dLon = radians(lon2 - lon1);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(lat1)) * Math.cos(radians(lat2)) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.sqrt(h));
}

/** Adds a photo with a position to the first place nearer than 500 m, else to a new place. */
export function addToCluster(item) {
  const { lat, lon } = item.gps;
  const place = clusters.find((c) => haversine(c.lat, c.lon, lat, lon) < PLACE_RADIUS_M);
  if (!place) {
    clusters.push({ id: clusters.length, lat, lon, keys: [item.key] });
    return;
  }
  const n = place.keys.length;
  place.lat = (place.lat * n + lat) / (n + 1);
  place.lon = (place.lon * n + lon) / (n + 1);
  place.keys.push(item.key);
}

function paragraph(text) {
  const p = document.createElement('p');
  p.textContent = text;
  return p;
}

/** A button of the place list; choosing it narrows the view to that place (null: all) from its head. */
function placeButton(text, id, active) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.textContent = text;
  if (active) btn.className = 'active';
  btn.addEventListener('click', () => {
    placeFilter = id === null || placeFilter === id ? null : id;
    setGroupFilter(null);
    setCurIdx(0);
    applyFilter();
    renderPlaces();
    renderBursts();
  });
  return btn;
}

function placeSummary() {
  const located = clusters.reduce((sum, c) => sum + c.keys.length, 0);
  const rest = scanProgress.active ? `（残りを裏で読み込み中 ${scanProgress.done}/${scanProgress.total}枚）` : '';
  return `GPS付き ${located}枚を ${clusters.length}か所にまとめました。${rest}`;
}

// Redraws the place buttons of the sidebar.
export function renderPlaces() {
  const box = $('placeBox');
  if (!box) return;
  if (!items.length) {
    box.replaceChildren(paragraph('GPS付きの写真を場所ごとにまとめます。'));
    return;
  }
  if (!clusters.length) {
    box.replaceChildren(paragraph(scanProgress.active
      ? `GPSを読み込み中… ${scanProgress.done}/${scanProgress.total}枚`
      : `GPS付きの写真は見つかりませんでした（全${items.length}枚）。`));
    return;
  }
  // Largest first; the sort is stable, so equal counts keep creation order.
  const byCount = clusters.slice().sort((a, b) => b.keys.length - a.keys.length);
  box.replaceChildren(
    paragraph(placeSummary()),
    placeButton('すべての場所', null, placeFilter === null),
    ...byCount.map((c) => placeButton(`${c.lat.toFixed(4)}, ${c.lon.toFixed(4)}（${c.keys.length}枚）`, c.id, placeFilter === c.id)),
  );
}
