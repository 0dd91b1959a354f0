#!/bin/bash
# Fuzzes the BMP path for a bounded time: any bytes as a slot's file, built into
# masks and read by the preview and the blends, on the native i386 build with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (clang).
#   scripts/fuzz.sh [SECONDS]      default 60; VELMORA_FUZZ_JOBS sets the workers (default: the cores, at most 8)
# The corpus grows in build/fuzz/corpus across runs; inputs that fail land in build/fuzz/findings.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
workers="${VELMORA_FUZZ_JOBS:-$(nproc)}"
[ "$workers" -gt 8 ] && workers=8
[ "$workers" -lt 1 ] && workers=1
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
  --no-warn-unused-cli >/dev/null &&
  ninja -C "$build" bmp_fuzz bmp_fuzz_seeds >/dev/null || { echo "fuzz: build failed" >&2; exit 1; }

mkdir -p "$build/corpus" "$build/findings"
log="$build/fuzz.log"
echo "== Fuzzing the BMP path for $seconds s with $workers workers (log: $log)"
# Fork mode ignores out-of-memory and slow inputs unless told otherwise: both count here.
(cd "$build" && ./tests/fuzz/bmp_fuzz -fork="$workers" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -ignore_ooms=0 -ignore_timeouts=0 -ignore_crashes=0 -artifact_prefix=findings/ corpus seeds) >"$log" 2>&1
rc=$?
progress="$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)"
executions="$(echo "$progress" | sed -nE 's/^#([0-9]+):.*/\1/p')"
corpus="$(find "$build/corpus" -type f | wc -l)"
echo "fuzz: ${executions:-0} executions, corpus of $corpus inputs, exit code $rc"
if [ "$rc" != 0 ]; then
  grep -E 'ERROR|invariant broken|SUMMARY|Test unit written|runtime error' "$log" | head -20 >&2
  echo "fuzz: FAILED; the failing inputs are in $build/findings" >&2
  exit 1
fi
exit 0
