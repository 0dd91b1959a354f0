#!/bin/bash
# Builds the benchmarks without sanitizers at -O2 and runs them on one core:
# Linux i386 (Google Benchmark) and the Windows build under wine. Results in
# build/bench/bench-results-i386.csv and build/bench/bench-results-wine.csv; the mask build's
# calls, pixels and times in build/bench/mask-build-i386.txt; the blends against their plain
# peer in build/bench/blend-peer-i386.csv and build/bench/blend-peer-wine.csv.
#   VELMORA_BENCH_CPU=<core> to choose the core (default 3).
set -eo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build/bench"
cpu="${VELMORA_BENCH_CPU:-3}"
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DVELMORA_BENCH=ON
         -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF)
mkdir -p "$out"

cmake -S "$here" -B "$out/linux" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/linux-i386.cmake" "${release[@]}" \
  >/dev/null
ninja -C "$out/linux" velmora_bench velmora_mask_build_bench velmora_blend_bench >/dev/null
cmake -S "$here" -B "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" "${release[@]}" >/dev/null
ninja -C "$out/windows" velmora-bench velmora-blend-bench >/dev/null

# Debian builds Google Benchmark without NDEBUG, and the library then warns on
# every run; the warning is about its own bookkeeping, not the code it times
# (our kernels are built at -O2 with NDEBUG), so it is left out.
quiet_library() { grep -v '^\*\*\*WARNING\*\*\* Library was built as DEBUG' >&2 || true; }

echo "== Linux i386, core $cpu"
(cd "$out" && taskset -c "$cpu" "$out/linux/bench/velmora_bench" --csv=bench-results-i386.csv "$@") \
  2> >(quiet_library)
echo "== Mask build, Linux i386, core $cpu"
taskset -c "$cpu" "$out/linux/bench/velmora_mask_build_bench" | tee "$out/mask-build-i386.txt"
echo "== Blends against their peer, Linux i386, core $cpu"
(cd "$out" && taskset -c "$cpu" "$out/linux/bench/velmora_blend_bench" blend-peer-i386.csv)
echo "== Windows i686 under wine, core $cpu"
windows_bench="$out/windows/bench/velmora-bench.exe"
"$here/scripts/wine-run.sh" --start-session bench.sh
trap '"$here/scripts/wine-run.sh" --stop-session bench.sh' EXIT
(cd "$out" && taskset -c "$cpu" "$here/scripts/wine-run.sh" "$windows_bench" bench-results-wine.csv)
echo "== Blends against their peer, Windows i686 under wine, core $cpu"
(cd "$out" && taskset -c "$cpu" "$here/scripts/wine-run.sh" "$out/windows/bench/velmora-blend-bench.exe" blend-peer-wine.csv)
