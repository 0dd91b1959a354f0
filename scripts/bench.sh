#!/bin/bash
# Builds the benchmarks without sanitizers at -O2, runs them natively (Linux
# i386) and as the Windows build under wine, and shows a summary of ten lines,
# then the short tables, each column with its legend. Every row of every table
# is in the CSV files of build/bench (the README's Benchmarks section names
# them); everything else (the builds, the programs' own output, wine's messages)
# is in build/logs/bench.log.
#
# Affinity: a caller who set one (taskset -c N scripts/bench.sh) keeps it. When
# the caller may run on the whole machine, the benchmarks are pinned to one core
# (core 3, or core 0 on a machine of fewer cores), and the summary says which.
#   VELMORA_BENCH_CPU=<core>  pins to that core whatever the caller's affinity.
# Arguments go to the Google Benchmark program (e.g. --benchmark_filter=blend).
set -eo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build/bench"
log="$here/build/logs/bench.log"
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DVELMORA_BENCH=ON
         -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF)
mkdir -p "$out" "$(dirname "$log")"
: >"$log"

# On a terminal, one status line on stderr, erased before the summary; elsewhere only the log says it.
status() {
  echo "== $1" >>"$log"
  if [ -t 2 ]; then printf '\r\033[K%s' "$1" >&2; fi
}
trap 'if [ -t 2 ]; then printf "\r\033[K" >&2; fi; echo "bench.sh failed; the whole output is in $log" >&2' ERR

allowed="$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
online="$(cat /sys/devices/system/cpu/online)"
if [ -n "${VELMORA_BENCH_CPU:-}" ]; then
  pin="$VELMORA_BENCH_CPU"
  where="pinned to core $pin (VELMORA_BENCH_CPU)"
elif [ "$allowed" = "$online" ]; then
  pin=3
  [ "$(nproc --all)" -gt 3 ] || pin=0
  where="pinned to core $pin (the caller could run on every core, $online)"
else
  pin=""
  where="on core(s) $allowed, the caller's affinity"
fi
# Wine's programs inherit the affinity from the process that starts them.
run() {
  if [ -n "$pin" ]; then taskset -c "$pin" "$@"; else "$@"; fi
}
cpu="$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)"
echo "CPU: $cpu; $where" >>"$log"

status "Building the benchmarks (log: $log)"
{
  cmake -S "$here" -B "$out/linux" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/linux-i386.cmake" "${release[@]}"
  ninja -C "$out/linux" velmora_bench velmora_mask_build_bench velmora_blend_bench velmora_load_bench
  cmake -S "$here" -B "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" "${release[@]}"
  ninja -C "$out/windows" velmora-bench velmora-blend-bench velmora-load-bench
} >>"$log" 2>&1

# Each program writes its CSV file in build/bench and its own table and messages to the log, after
# the cores it may run on.
section() {  # title, command...
  status "$1"
  shift
  (cd "$out" && run grep Cpus_allowed_list /proc/self/status && run "$@") >>"$log" 2>&1
}
rm -f "$out"/*.csv
section "Per-frame kernels, Linux i386" "$out/linux/bench/velmora_bench" --csv=kernels-i386.csv "$@"
section "Mask build, Linux i386" "$out/linux/bench/velmora_mask_build_bench" mask-build-i386.csv
section "Blends against their peer and the floor, Linux i386" "$out/linux/bench/velmora_blend_bench" blends-i386.csv
section "Loads, Linux i386" "$out/linux/bench/velmora_load_bench" loads-i386.csv
"$here/scripts/wine-run.sh" --start-session bench.sh >>"$log" 2>&1
trap '"$here/scripts/wine-run.sh" --stop-session bench.sh >>"$log" 2>&1' EXIT
wine_run="$here/scripts/wine-run.sh"
section "Per-frame kernels, wine" "$wine_run" "$out/windows/bench/velmora-bench.exe" kernels-wine.csv
section "Blends against their peer and the floor, wine" \
  "$wine_run" "$out/windows/bench/velmora-blend-bench.exe" blends-wine.csv
section "Loads, wine" "$wine_run" "$out/windows/bench/velmora-load-bench.exe" loads-wine.csv

if [ -t 2 ]; then printf '\r\033[K' >&2; fi
(cd "$here" && python3 bench/bench_summary.py build/bench "$cpu" "$where") | tee "$out/summary.txt" | tee -a "$log"
