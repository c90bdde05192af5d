#!/usr/bin/env bash
# Configures and builds Brevolinta with Ninja into $BREVO_BUILD_DIR (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BREVO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BREVO_BUILD_TYPE:-Release} "$@" >/dev/null
cmake --build "$build"
