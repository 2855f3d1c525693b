#!/usr/bin/env bash
# Installs what is missing, builds Kivrana and runs every test: host unit tests,
# the host script, the page's type check and logic, the browser build in Chromium
# and the desktop build under Xvfb.
set -uo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test || exit 1
node -e "try { require('./tests/fixtures'); } catch (e) { console.error(e.message); process.exit(1); }" || exit 1
cmake -S . -B build >/dev/null && cmake --build build -j"$(nproc)" || exit 1

failed=()
run() {
  local name=$1; shift
  echo "== $name"
  "$@" || failed+=("$name")
}
run "host unit tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
run "page types" node_modules/.bin/tsc -p page
# The committed data modules must be what their generators make of the committed tables now.
generated_current() {
  local tool=$1 committed=$2 fresh
  fresh=$(mktemp --suffix=.js) || return 1
  node "$tool" "$fresh" >/dev/null &&
    diff -u "$committed" "$fresh"
  local status=$?
  rm -f "$fresh"
  return $status
}
run "dictionary current" generated_current tools/gen-dictionary.js page/js/i18n/dictionary-data.js
run "change log current" generated_current tools/gen-changelog.js page/js/i18n/changelog-data.js
run "lens table current" generated_current tools/gen-pentax-lenses.js page/js/makernotes/pentax-lenses.js
run "host script" node --test tests/host_script/
run "page logic" node --test tests/page/
run "browser build" node --test --test-concurrency=1 tests/browser/
run "desktop build" xvfb-run -a -s "-screen 0 1920x1080x24" node --test --test-concurrency=1 tests/desktop/

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all tests passed"
