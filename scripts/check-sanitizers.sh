#!/usr/bin/env bash
# Builds Brevolinta under a sanitizer in a folder of its own and runs its tests
# there, stopping at the first report:
#   address  AddressSanitizer, leak checks and UBSan over every test (default)
#   thread   ThreadSanitizer over the tests that run worker threads
# The folder is $BREVO_SANITIZE_BUILD_DIR, by default the normal build folder
# ($BREVO_BUILD_DIR or build/) with "-asan" or "-tsan" appended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-address}
normal=${BREVO_BUILD_DIR:-$root/build}
supp=$root/tests/sanitizers
case "$kind" in
  address)
    sanitize="address,undefined"
    build=${BREVO_SANITIZE_BUILD_DIR:-$normal-asan}
    tests=".*"
    ;;
  thread)
    sanitize="thread"
    build=${BREVO_SANITIZE_BUILD_DIR:-$normal-tsan}
    # Import, thumbnails, metadata, rendering and export jobs, HTTPS fetches,
    # autosave, the develop stages' row bands, spread pictures and analysis:
    # the tests whose code runs on worker threads.
    tests="^tst_(core_(facts|session)|develop_|layout_(analysis|layers|templatefiles)|library_|editor_|album_|print_|social_(export|controller|designs))"
    ;;
  *)
    echo "usage: $0 [address|thread]" >&2
    exit 2
    ;;
esac

# clang builds the instrumented code several times faster than gcc and checks
# more (float-to-integer overflow is part of its UBSan).
"$root/scripts/setup-packages.sh"
"$root/scripts/setup-packages.sh" clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBREVO_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j"${BREVO_JOBS:-$(nproc)}"
"$root/scripts/fetch-test-photos.sh" "$build/test-photos" ||
  echo "Camera photographs could not be fetched; CTest reports the tests that need them as skipped." >&2

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
# Qt is built without frame pointers: only full unwinding sees the Qt frames
# the leak suppressions name.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
# Qt is not instrumented: what its own code allocates, copies and locks stays
# out of ThreadSanitizer's sight instead of showing as races of its internals.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"
ctest --test-dir "$build" -R "$tests" -j"${BREVO_JOBS:-$(nproc)}" --output-on-failure
