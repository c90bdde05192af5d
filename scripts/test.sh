#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
build=${BREVO_BUILD_DIR:-$root/build}
"$root/scripts/fetch-test-photos.sh" "$build/test-photos" ||
  echo "Camera photographs could not be fetched; the tests that need them are skipped." >&2
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
