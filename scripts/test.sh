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

# A failure's own words under its stage line: the lines of LOG that match PATTERN (the first
# few), or its last lines when none does, and where the whole of it is.
say_why() {  # log, pattern
  { grep -E -m 15 "$2" "$1" || tail -n 15 "$1"; } | sed 's/^/    /' >&2
  echo "    full output: $1" >&2
}

# Runs a step with its output in a log.
step() {  # stage, log name, command...
  local stage="$1" log="$logs/$2.log" began=$SECONDS
  shift 2
  if "$@" >"$log" 2>&1; then
    line "$stage" "done" $((SECONDS - began))
    return 0
  fi
  line "$stage" "FAILED" $((SECONDS - began))
  say_why "$log" '(^|[^a-z])(fatal )?error[: ]|^FAILED: |CMake Error'
  failed=$((failed + 1))
  return 1
}

# A stage that counts as one test: it passes when its command does; SUMMARY prints what it
# did from its log, and PATTERN picks the lines that say why it failed.
one_test() {  # stage, log name, summary function, pattern, command...
  local stage="$1" log="$logs/$2.log" summary="$3" pattern="$4" began=$SECONDS
  shift 4
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    line "$stage" "1 of 1 passed ($("$summary" "$log"))" $((SECONDS - began))
  else
    failed=$((failed + 1))
    line "$stage" "0 of 1 passed; 1 FAILED" $((SECONDS - began))
    say_why "$log" "$pattern"
  fi
}

# From a ctest log, each failed case's name and its own reason lines, a few each: a shell case's
# FAILED: lines, gtest's assertion (the Failure line and what follows it) and its [  FAILED  ]
# line, a sanitizer's report, a watchdog's word; else the last lines of its output.
case_reasons() {  # log
  awk '
    function flush(   i) {
      if (name == "") return
      print "  " name " (" how "):"
      if (kept == 0) for (i = (seen > 5 ? seen - 4 : 1); i <= seen; i++) print "    " last[i % 5]
      for (i = 1; i <= kept; i++) print "    " reason[i]
      name = ""
    }
    function keep(text) { if (kept < 12) reason[++kept] = text }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      flush()
      if ($0 !~ /\*\*\*/) next
      name = $0
      sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
      how = name
      sub(/ .*/, "", name)
      sub(/^[^*]*\*+/, "", how)
      sub(/ +[0-9.]+ sec$/, "", how)
      kept = 0; seen = 0; after = 0
      next
    }
    /^[0-9]+% tests passed/ || /^The following tests/ { flush(); next }
    name == "" { next }
    {
      last[++seen % 5] = $0
      if (after > 0) { after--; if ($0 == "" || $0 ~ /^\[/) after = 0; else keep("  " $0) }
      if ($0 ~ /: Failure$/) { keep($0); after = 6 }
      else if ($0 ~ /^\[  FAILED  \] .*\([0-9]+ ms\)$/ || $0 ~ /^FAILED: / || $0 ~ /runtime error:|^SUMMARY: |ERROR: [A-Za-z]*Sanitizer|Unhandled (exception|page fault)|the case waited for more than/) keep($0)
    }
    END { flush() }
  ' "$1"
}

# ctest counts the cases: its last line says how many ran and how many failed.
tests() {  # stage, log name, build folder, ctest options...
  local stage="$1" log="$logs/$2.log" folder="$3" began=$SECONDS
  shift 3
  (cd "$folder" && ctest --output-on-failure -j "$jobs" "$@") >"$log" 2>&1
  local result total failures
  result="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$result" ]; then
    line "$stage" "no test ran" $((SECONDS - began))
    say_why "$log" '^CMake Error|[Ee]rror'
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
    line "$stage" "$((total - failures)) of $total passed; $failures FAILED" $((SECONDS - began))
    case_reasons "$log" | sed 's/^/  /' >&2
    echo "    full output: $log" >&2
  fi
}

same_files() { echo "$(grep -c '^same: ' "$1") files the same from two folders"; }
executions() { grep -oE '[0-9]+ executions' "$1" | head -1; }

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
  one_test reproducible reproducible same_files '^FAIL' python3 -B tests/release/reproducible_build_test.py \
    --source . --first build/windows --work build/reproducible --jobs "$jobs"
fi

line fuzz "running for $fuzz_seconds s..."
one_test fuzz fuzz executions 'ERROR|SUMMARY|runtime error|invariant broken|Test unit written|FAILED' \
  scripts/fuzz.sh "$fuzz_seconds"

echo
echo "took $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
echo "all suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
