#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brevolinta (arguments are passed on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
build=${BREVO_BUILD_DIR:-$root/build}
exec "$build/app/brevolinta" "$@"
