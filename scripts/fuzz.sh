#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer
# and UBSan) and runs every one it finds for the given seconds (default 60),
# starting from its seeds in tests/fuzz/seeds/. Prints one line per target:
# executions, coverage and findings; the inputs of findings stay in
# <folder>/fuzz-findings/<target>/. The folder is $BREVO_FUZZ_BUILD_DIR, by
# default the normal build folder with "-fuzz" appended. $BREVO_FUZZ_JOBS
# targets run at once (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${BREVO_FUZZ_BUILD_DIR:-${BREVO_BUILD_DIR:-$root/build}-fuzz}
jobs=${BREVO_FUZZ_JOBS:-1}

"$root/scripts/setup-packages.sh" clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBREVO_FUZZ=ON >/dev/null
if ! cmake --build "$build" --target brevo_fuzz -j"${BREVO_JOBS:-$(nproc)}" >"$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"

# Runs one target in fork mode, so that it carries on past a finding, and
# prints its line.
run() {
  local binary=$1 name
  name=$(basename "$binary")
  local corpus=$build/fuzz-corpus/$name findings=$build/fuzz-findings/$name
  local log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local seeds=()
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
  "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || true
  # Fork mode's status lines: "#<runs>: cov: <edges> ft: <features> corp: <inputs> …".
  local status runs=0 cov=0 corp=0
  status=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
  if [ -n "$status" ]; then
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
    cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$status")
    corp=$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<<"$status")
  fi
  local found
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'leak-*' \) | wc -l)
  printf '%-20s %12s executions  %6s edges  %6s corpus inputs  %3s findings\n' \
    "$name" "$runs" "$cov" "$corp" "$found"
}

mapfile -t targets < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
for binary in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run "$binary" &
done
wait
