#!/bin/bash
# Runs every test: the native i386 build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the real DLLs under wine (and the release
# archive), then a second build of the release in another folder that must give
# the same bytes, then a bounded fuzz run of the BMP path (each counted as one test).
# One line per stage; the full output of each step is in build/logs/.
#   VELMORA_JOBS        parallel jobs for builds and tests (default: the cores)
#   VELMORA_FUZZ_SECONDS  length of the fuzz run (default 60)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${VELMORA_JOBS:-$(nproc)}"
fuzz_seconds="${VELMORA_FUZZ_SECONDS:-60}"
logs=build/logs
mkdir -p "$logs"
for name in native-build native-tests windows-build wine-session wine-tests reproducible fuzz; do rm -f "$logs/$name.log"; done

passed=0
failed=0
started=$SECONDS

line() {  # stage, text[, seconds]
  if [ $# -gt 2 ]; then
    printf '%-15s %-52s %5s s\n' "$1" "$2" "$3"
  else
    printf '%-15s %s\n' "$1" "$2"
  fi
}

# Runs a step with its output in a log; on failure shows the log's end.
step() {  # stage, log name, command...
  local stage="$1" log="$logs/$2.log" began=$SECONDS
  shift 2
  if "$@" >"$log" 2>&1; then
    line "$stage" "done" $((SECONDS - began))
    return 0
  fi
  line "$stage" "FAILED, see $log" $((SECONDS - began))
  tail -n 25 "$log" | sed 's/^/    /' >&2
  failed=$((failed + 1))
  return 1
}

# ctest counts the cases: its last line says how many ran and how many failed.
tests() {  # stage, log name, build folder, ctest options...
  local stage="$1" log="$logs/$2.log" folder="$3" began=$SECONDS
  shift 3
  (cd "$folder" && ctest --output-on-failure -j "$jobs" "$@") >"$log" 2>&1
  local result total failures
  result="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$result" ]; then
    line "$stage" "no test ran, see $log" $((SECONDS - began))
    failed=$((failed + 1))
    return
  fi
  failures="$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$result")"
  total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$result")"
  passed=$((passed + total - failures))
  failed=$((failed + failures))
  if [ "$failures" = 0 ]; then
    line "$stage" "$total of $total passed" $((SECONDS - began))
  else
    line "$stage" "$((total - failures)) of $total passed; $failures FAILED, see $log" $((SECONDS - began))
    sed -n '/The following tests FAILED/,$p' "$log" | sed 's/^/    /' >&2
  fi
}

configure() {  # build folder, toolchain, options...
  local folder="$1" toolchain="$2"
  shift 2
  cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@" && ninja -C "$folder" -j "$jobs"
}

echo "Velmora tests, full logs in $logs/"
# Quiet when everything is there; otherwise it says what it installs (and may ask sudo).
began=$SECONDS
if scripts/install-dependencies.sh -n >/dev/null 2>&1; then
  line dependencies "all present" $((SECONDS - began))
elif scripts/install-dependencies.sh; then
  line dependencies "installed what was missing" $((SECONDS - began))
else
  line dependencies "missing, see above" $((SECONDS - began))
  echo "all suites: $passed passed, 1 failed"
  exit 1
fi

if step "native build" native-build configure build/linux cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON; then
  tests "native tests" native-tests build/linux
fi

if step "windows build" windows-build configure build/windows cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release; then
  # One wine server for every case; ctest's own session steps are left out.
  line "wine tests" "running the real DLLs under wine..."
  scripts/wine-run.sh --start-session test.sh 2>"$logs/wine-session.log"
  trap 'scripts/wine-run.sh --stop-session test.sh' EXIT
  tests "wine tests" wine-tests build/windows -E '^wine_session_' -FA wine_session
  scripts/wine-run.sh --stop-session test.sh
  trap - EXIT

  # The release again from a copy of the sources in build/reproducible, later,
  # compared byte for byte with the one just built.
  began=$SECONDS
  if python3 tests/release/reproducible_build_test.py --source . --first build/windows --work build/reproducible \
      --jobs "$jobs" >"$logs/reproducible.log" 2>&1; then
    passed=$((passed + 1))
    line reproducible "1 of 1 passed ($(grep -c '^same: ' "$logs/reproducible.log") files the same from two folders)" \
      $((SECONDS - began))
  else
    failed=$((failed + 1))
    line reproducible "FAILED, see $logs/reproducible.log" $((SECONDS - began))
    { grep '^FAIL' "$logs/reproducible.log" || tail -n 25 "$logs/reproducible.log"; } | sed 's/^/    /' >&2
  fi
fi

line fuzz "running for $fuzz_seconds s..."
began=$SECONDS
if scripts/fuzz.sh "$fuzz_seconds" >"$logs/fuzz.log" 2>&1; then
  passed=$((passed + 1))
  line fuzz "1 of 1 passed ($(grep -oE '[0-9]+ executions' "$logs/fuzz.log" | head -1))" $((SECONDS - began))
else
  failed=$((failed + 1))
  line fuzz "FAILED, see $logs/fuzz.log" $((SECONDS - began))
  tail -n 25 "$logs/fuzz.log" | sed 's/^/    /' >&2
fi

echo
echo "took $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
echo "all suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
