#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brevolinta (arguments are passed on).
# Without a display it runs the program's self-test instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
build=${BREVO_BUILD_DIR:-$root/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found, so Brevolinta cannot open its window; running its self-test instead." >&2
  QT_QPA_PLATFORM=offscreen exec "$build/app/brevolinta" --self-test
fi
exec "$build/app/brevolinta" "$@"
