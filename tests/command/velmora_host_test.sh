#!/bin/bash
# The velmora-host program itself, natively or under wine: an input that is no
# picture file ends the command at once with one line and status 1, and Ctrl-C
# ends it with status 130, also when wine runs it in a session.
#   velmora_host_test.sh PROGRAM [RUNNER...]   (RUNNER: scripts/wine-run.sh under wine)
set -uo pipefail
program="$1"
shift
runner=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-host-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mkfifo "$work/fifo.bmp"
: >"$work/empty.bmp"
mkdir "$work/folder.bmp"
for input in /dev/zero "$work/fifo.bmp" "$work/empty.bmp" "$work/folder.bmp"; do
  began=$SECONDS
  timeout 60 "${runner[@]}" "$program" --input "$input" --output "$work/out.bmp" >"$work/out" 2>"$work/err"
  status=$?
  said="$(cat "$work/err")"
  echo "--input $input: status $status, $((SECONDS - began)) s: $said"
  [ "$status" = 1 ] || fail "--input $input ended with $status, not 1"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "--input $input: not one line on stderr"
  case "$said" in error:*"$(basename "$input")"*) ;; *) fail "--input $input: the line does not name it" ;; esac
  [ -s "$work/out" ] && fail "--input $input wrote on stdout"
  [ -e "$work/out.bmp" ] && fail "--input $input wrote a picture"
done

# Ctrl-C reaches the whole foreground process group: the program gets a group of
# its own, with SIGINT not ignored, as job control starts it (a script's background
# jobs otherwise ignore SIGINT). It is interrupted while it runs the pair over a
# large picture, once the start filter is loaded (its memory map says so).
python3 - "$work/large.bmp" <<'PYTHON'
import struct, sys
width, height = 6000, 4000
stride = (width * 3 + 3) // 4 * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54) +
            struct.pack("<iiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0))
    f.truncate(54 + stride * height)
PYTHON
set -m
"${runner[@]}" "$program" --input "$work/large.bmp" --output "$work/large-out.bmp" >/dev/null 2>&1 &
pid=$!
set +m
loaded=no
for _ in $(seq 3000); do
  if grep -q "Velmora" "/proc/$pid/maps" 2>/dev/null; then
    loaded=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
kill -INT -- "-$pid" 2>/dev/null
wait "$pid"
status=$?
echo "Ctrl-C while running (start filter loaded: $loaded): status $status"
[ "$loaded" = yes ] || fail "the command ended before it loaded the start filter"
[ "$status" = 130 ] || fail "Ctrl-C ended the command with $status, not 130"

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
