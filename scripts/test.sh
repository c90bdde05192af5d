#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
build=${BREVO_BUILD_DIR:-$root/build}
if ! "$root/scripts/fetch-test-photos.sh" "$build/test-photos"; then
  if [ -n "${CI:-}" ]; then
    echo "Camera photographs could not be fetched: under CI every test must run, so the run fails." >&2
    exit 1
  fi
  echo "Camera photographs could not be fetched; CTest reports the tests that need them as skipped." >&2
fi
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
