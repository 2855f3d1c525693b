#!/usr/bin/env bash
# Installs what is missing, builds Kivrana and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target kivrana
exec build/kivrana "$@"
