#!/bin/bash
# Builds the benchmarks without sanitizers at -O2 and runs them on one core:
# Linux i386 (Google Benchmark) and the Windows build under wine. Shows only the
# tables; everything (builds, Google Benchmark's repetitions, wine's messages) is
# in build/logs/bench.log. Results in build/bench/bench-results-i386.csv and
# build/bench/bench-results-wine.csv; the mask build's calls, pixels and times in
# build/bench/mask-build-i386.txt; the blends against their plain peer in
# build/bench/blend-peer-i386.csv and build/bench/blend-peer-wine.csv.
#   VELMORA_BENCH_CPU=<core> to choose the core (default 3).
set -eo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build/bench"
log="$here/build/logs/bench.log"
cpu="${VELMORA_BENCH_CPU:-3}"
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DVELMORA_BENCH=ON
         -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF)
mkdir -p "$out" "$(dirname "$log")"
: >"$log"
trap 'echo "bench.sh failed; the whole output is in $log" >&2' ERR

echo "Building the benchmarks (log: $log)"
{
  cmake -S "$here" -B "$out/linux" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/linux-i386.cmake" "${release[@]}"
  ninja -C "$out/linux" velmora_bench velmora_mask_build_bench velmora_blend_bench
  cmake -S "$here" -B "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" "${release[@]}"
  ninja -C "$out/windows" velmora-bench velmora-blend-bench
} >>"$log" 2>&1
echo "CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)" | tee -a "$log"

# Each benchmark prints its table on stdout and the rest on stderr: the table is
# shown and logged, the rest only logged. Runs in build/bench, where the CSVs go.
section() {  # title, command...
  echo "== $1" | tee -a "$log"
  shift
  (cd "$out" && taskset -c "$cpu" "$@") 2>>"$log" | tee -a "$log"
}

section "Linux i386, core $cpu" "$out/linux/bench/velmora_bench" --csv=bench-results-i386.csv "$@"
section "Mask build, Linux i386, core $cpu" "$out/linux/bench/velmora_mask_build_bench" |
  tee "$out/mask-build-i386.txt"
section "Blends against their peer, Linux i386, core $cpu" "$out/linux/bench/velmora_blend_bench" blend-peer-i386.csv
"$here/scripts/wine-run.sh" --start-session bench.sh >>"$log" 2>&1
trap '"$here/scripts/wine-run.sh" --stop-session bench.sh >>"$log" 2>&1' EXIT
section "Windows i686 under wine, core $cpu" \
  "$here/scripts/wine-run.sh" "$out/windows/bench/velmora-bench.exe" bench-results-wine.csv
section "Blends against their peer, Windows i686 under wine, core $cpu" \
  "$here/scripts/wine-run.sh" "$out/windows/bench/velmora-blend-bench.exe" blend-peer-wine.csv
