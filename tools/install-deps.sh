#!/usr/bin/env bash
# Installs what the build needs (and, with "test", what the tests need) when it is missing:
# Debian packages through apt-get, npm modules from the committed lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config esbuild libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libturbojpeg0-dev libjpeg62-turbo-dev
  libjson-glib-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev fonts-noto-cjk fonts-noto-color-emoji)
if [ "${1:-}" = test ]; then
  packages+=(libgtest-dev webkit2gtk-driver xvfb xauth x11-utils xdotool chromium libimage-exiftool-perl imagemagick
    minisign openssl libssl-dev)
  command -v node >/dev/null || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = test ]; then
  stamp=node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    npm ci --no-audit --no-fund
  fi
fi
