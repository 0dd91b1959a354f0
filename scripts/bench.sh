#!/bin/bash
# Builds the benchmarks without sanitizers at -O2, runs them natively (Linux
# i386) and as the Windows build under wine, and shows a summary, then the short
# tables, each column with its legend. Every row of every table is in the CSV
# files of build/bench (the README's Benchmarks section names them); everything
# else (the builds, the programs' own output, wine's messages) is in
# build/logs/bench.log. On a terminal, a status line says what runs and for how
# long it has run, beside the time it took the last time.
#
# Affinity: a caller who set one (taskset -c N scripts/bench.sh) keeps it. When
# the caller may run on the whole machine, the benchmarks are pinned to one core
# (core 3, or core 0 on a machine of fewer cores), and the summary says which.
#   VELMORA_BENCH_CPU=<core>  pins to that core whatever the caller's affinity.
# Arguments go to the Google Benchmark program (e.g. --benchmark_filter=blend).
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/bench"
log="$root/build/logs/bench.log"
durations="$out/durations.txt"  # each section's seconds in the last run, for the status line
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DVELMORA_BENCH=ON
         -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF)
mkdir -p "$out" "$(dirname "$log")"
: >"$log"
touch "$durations"

# On a terminal, one status line on stderr, erased before the summary; elsewhere only the log says it.
terminal=false
if [ -t 2 ]; then terminal=true; fi
status() {
  if $terminal; then printf '\r\033[K%s' "$1" >&2; fi
}
clear_status() {
  if $terminal; then printf '\r\033[K' >&2; fi
}
trap 'clear_status; echo "bench.sh failed; the whole output is in $log" >&2' ERR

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

minutes() {  # seconds
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# A step's output goes to the log, line by line as it comes; the status line shows the step and the
# time it has run, every second, beside the time it took the last time.
section() {  # title, command...
  local title="$1" began=$SECONDS last line pending="" code
  shift
  echo "== $title" >>"$log"
  last="$(awk -F '\t' -v t="$title" '$1 == t { print $2 }' "$durations")"
  last="${last:+, $(minutes "$last") the last time}"
  status "$title (0:00$last)"
  while true; do
    code=0
    IFS= read -r -t 1 line || code=$?
    if [ "$code" -gt 128 ]; then
      pending+="$line"  # a second without a whole line: the part that came waits for the rest
    else
      [ "$code" = 0 ] || [ -n "$pending$line" ] || break
      printf '%s\n' "$pending$line" >>"$log"
      pending=""
      [ "$code" = 0 ] || break
    fi
    status "$title ($(minutes $((SECONDS - began)))$last)"
  done < <(trap - ERR; "$@" 2>&1)
  wait $!
  awk -F '\t' -v t="$title" '$1 != t' "$durations" >"$durations.new"
  printf '%s\t%d\n' "$title" $((SECONDS - began)) >>"$durations.new"
  mv "$durations.new" "$durations"
}

build() {  # build folder, toolchain, targets...
  local folder="$out/$1" toolchain="$root/cmake/$2.cmake"
  shift 2
  cmake -S "$root" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${release[@]}" && ninja -C "$folder" "$@"
}

# One benchmark program, run in build/bench after the cores it may run on; every program takes
# --csv=PATH, here NAME-PLATFORM.csv.
measure() {  # title, platform (i386 or wine), name, program, arguments...
  local title="$1" platform="$2" name="$3" program="$4" runner=() system="Linux i386"
  shift 4
  if [ "$platform" = wine ]; then
    runner=("$root/scripts/wine-run.sh")
    system="wine"
  fi
  section "$title, $system" in_bench_folder run "${runner[@]}" "$program" --csv="$name-$platform.csv" "$@"
}
in_bench_folder() {  # command...
  cd "$out" && run grep Cpus_allowed_list /proc/self/status && "$@"
}

section "Building the benchmarks natively" \
  build linux linux-i386 velmora_bench velmora_mask_build_bench velmora_blend_bench velmora_load_bench
section "Building the benchmarks for Windows" \
  build windows mingw-i686 velmora-bench velmora-blend-bench velmora-load-bench

rm -f "$out"/*.csv
measure "Per-frame kernels" i386 kernels "$out/linux/bench/velmora_bench" "$@"
measure "Mask build" i386 mask-build "$out/linux/bench/velmora_mask_build_bench"
measure "Blends against their peer and the floor" i386 blends "$out/linux/bench/velmora_blend_bench"
measure "Loads" i386 loads "$out/linux/bench/velmora_load_bench"
"$root/scripts/wine-run.sh" --start-session bench.sh >>"$log" 2>&1
trap '"$root/scripts/wine-run.sh" --stop-session bench.sh >>"$log" 2>&1' EXIT
measure "Per-frame kernels" wine kernels "$out/windows/bench/velmora-bench.exe"
measure "Blends against their peer and the floor" wine blends "$out/windows/bench/velmora-blend-bench.exe"
measure "Loads" wine loads "$out/windows/bench/velmora-load-bench.exe"

clear_status
(cd "$root" && python3 bench/bench_summary.py build/bench "$cpu" "$where") | tee "$out/summary.txt" | tee -a "$log"
