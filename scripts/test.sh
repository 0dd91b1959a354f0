#!/bin/bash
# Runs every test: the native i386 build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the real DLLs under wine, then a bounded fuzz
# run of the BMP path (counted as one test).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

scripts/install-dependencies.sh || exit 1

status=0
passed=0
failed=0
run_suite() {  # name, build folder
  local name="$1" folder="$2" log
  log="$(mktemp)"
  (cd "$folder" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log"
  local line
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then
    echo "$name: no test ran" >&2
    status=1
  else
    local total failures
    failures="$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')"
    total="$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')"
    passed=$((passed + total - failures))
    failed=$((failed + failures))
    [ "$failures" = 0 ] || status=1
  fi
  rm -f "$log"
}

echo "== Native i386 build with sanitizers"
cmake -S . -B build/linux -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON >/dev/null && ninja -C build/linux || exit 1
run_suite native build/linux

echo "== Windows build, real DLLs under wine"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  >/dev/null && ninja -C build/windows || exit 1
rm -f build/windows/tests/wine_tests.xml
run_suite wine build/windows
# The wine program is one ctest entry: count its cases instead.
wine_report=build/windows/tests/wine_tests.xml
if [ -f "$wine_report" ]; then
  read -r wine_total wine_failures < <(grep -m1 -oE '<testsuites tests="[0-9]+" failures="[0-9]+"' "$wine_report" |
    grep -oE '[0-9]+' | tr '\n' ' ')
  if [ -n "${wine_total:-}" ] && [ "${wine_failures:-1}" = 0 ]; then
    passed=$((passed + wine_total - 1))
  fi
fi

echo "== Fuzzing the BMP path (bounded; VELMORA_FUZZ_SECONDS, default 60)"
if scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-60}"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

echo
echo "all suites: $passed passed, $failed failed"
exit $status
