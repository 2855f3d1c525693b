#!/usr/bin/env bash
# Draws the application icon (a focus frame with a centre point on a dark
# rounded square) and writes icon.png (256 px) and icon.ico (16 to 256 px).
set -euo pipefail
cd "$(dirname "$0")"
corner() {  # corner x y dx dy: an L of two bars from (x, y) towards (x+dx, y+dy)
  local x=$1 y=$2 dx=$3 dy=$4 t=14
  local x2=$((x + dx)) y2=$((y + dy)) xt=$((x + (dx > 0 ? t : -t))) yt=$((y + (dy > 0 ? t : -t)))
  printf "%s\n" -draw "rectangle $((x < x2 ? x : x2)),$((y < yt ? y : yt)) $((x < x2 ? x2 : x)),$((y < yt ? yt : y))"
  printf "%s\n" -draw "rectangle $((x < xt ? x : xt)),$((y < y2 ? y : y2)) $((x < xt ? xt : x)),$((y < y2 ? y2 : y))"
}
mapfile -t corners < <(corner 56 56 48 48; corner 200 56 -48 48; corner 200 200 -48 -48; corner 56 200 48 -48)
convert -size 256x256 xc:none \
  -fill '#1d2127' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill '#f2b441' "${corners[@]}" -draw 'circle 128,128 128,146' \
  -define png:exclude-chunks=date,time -strip PNG32:icon.png
convert icon.png -define icon:auto-resize=256,128,64,48,32,24,16 icon.ico
