#!/bin/bash
# The velmora-host program itself, natively or under wine: an input that is no
# picture file ends the command at once with one line and status 1; a write that
# fails part-way leaves the output as it was and nothing beside it; the default
# region on 3840 x 2160 is the one applied and printed; names the system's code
# page cannot write are named as such under wine; under wine a picture too large
# for the 32-bit address space is refused with the size that fits, which then runs;
# and Ctrl-C ends it with status 130, also when wine runs it in a session, leaving
# no new file of its own while it writes the output.
#   velmora_host_test.sh PROGRAM [RUNNER...]   (RUNNER: scripts/wine-run.sh under wine)
set -uo pipefail
program="$1"
shift
runner=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-host-test-XXXXXX")"
# Under wine one server for every call, started outside the file-size limit below
# (nothing when one runs already, as in ctest's session).
if [ ${#runner[@]} -gt 0 ]; then
  "${runner[0]}" --start-session velmora-host-test
  trap '"${runner[0]}" --stop-session velmora-host-test; rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# BMP files: NAME.bmp of WIDTH x HEIGHT, 24 bits of one colour, or 8-bit run lengths (rle).
make_bmp() {  # path width height [rle]
  python3 - "$@" <<'PYTHON'
import struct, sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rle = len(sys.argv) > 4
def header(pixel_offset, pixel_bytes, bits, compression, colours):
    return (b"BM" + struct.pack("<IHHI", pixel_offset + pixel_bytes, 0, 0, pixel_offset) +
            struct.pack("<iiiHHIIiiII", 40, width, height, 1, bits, compression, pixel_bytes, 2835, 2835,
                        colours, 0))
with open(path, "wb") as f:
    if rle:
        row = b"".join(struct.pack("BB", min(255, width - c), 0) for c in range(0, width, 255)) + b"\0\0"
        stream = row * height + b"\0\1"
        f.write(header(54 + 4, len(stream), 8, 1, 1) + b"\x60\x60\x60\0" + stream)
    else:
        stride = (width * 3 + 3) // 4 * 4
        f.write(header(54, stride * height, 24, 0, 0) +
                (bytes([40, 90, 200]) * width + b"\0" * (stride - 3 * width)) * height)
PYTHON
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

# One run: the status, and a pattern that stderr must match whole (one line).
expect() {  # what status pattern -- args...
  local what="$1" status="$2" pattern="$3"
  shift 4
  timeout 120 "${runner[@]}" "$program" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local said
  said="$(tr -d '\r' <"$work/err" | grep -v '^starting wine\.\.\.$')"
  echo "$what: status $got: ${said:-(nothing on stderr)}"
  [ "$got" = "$status" ] || fail "$what ended with $got, not $status"
  [[ "$said" =~ ^$pattern$ ]] || fail "$what: stderr is not /$pattern/"
}

make_bmp "$work/in.bmp" 400 300
make_bmp "$work/mask.bmp" 16 16
make_bmp "$work/big.bmp" 3840 2160 rle
mkdir "$work/folder"
# The same words natively and under wine, whose system would say "Permission denied".
expect "a folder as --output" 1 "error: cannot write $work/folder: it is a folder; give the name of a file to write in it" -- \
  --input "$work/in.bmp" --output "$work/folder"
expect "--x twice" 2 "error: --x is given twice"$'\n'"see velmora-host --help" -- \
  --input "$work/in.bmp" --output "$work/out.bmp" --x=10 --x 20

# The default region of a 3840 x 2160 picture, as far as the tracks reach, is what the command prints.
expect "the default region on 3840 x 2160" 0 "note: the default region, the middle half of the picture \(960,540 1920 x 1080\), is past the start filter's tracks: the region applied is 960,540 1024 x 720" -- \
  --input "$work/big.bmp" --output "$work/big-out.bmp"
grep -q "^wrote .*big-out.bmp (3840 x 2160, region 960,540 1024 x 720)" "$work/out" ||
  fail "the default region on 3840 x 2160: stdout is $(cat "$work/out")"

# Under wine the program has 2 GiB of address space: 13000 x 13000 frames (1 GB each) do not fit
# beside each other. The command then writes nothing, ends with 1 and names the size that fits,
# which then runs.
if [ ${#runner[@]} -gt 0 ]; then
  make_bmp "$work/huge.bmp" 13000 13000 rle
  expect "a picture too large for the memory" 1 "error: .*huge.bmp \(13000 x 13000\) is too large for this 32-bit program's memory \((not enough for its frames|the start filter could not reserve the memory to save the frame)\): the limit is its address space of 2 GiB, not the machine's memory; here a picture of about [0-9]+ x [0-9]+ \(these proportions\) fits; nothing written" -- \
    --input "$work/huge.bmp" --output "$work/huge-out.bmp"
  [ -e "$work/huge-out.bmp" ] && fail "a picture too large for the memory was written"
  fits="$(grep -oE 'about [0-9]+ x [0-9]+' "$work/err" | grep -oE '[0-9]+' | head -1)"
  if [ -n "$fits" ]; then
    make_bmp "$work/fits.bmp" "$fits" "$fits" rle
    expect "the size said to fit ($fits x $fits)" 0 "(note: the default region.*)?" -- --input "$work/fits.bmp" --output "$work/fits-out.bmp"
  fi
  rm -f "$work/huge.bmp" "$work/fits.bmp" "$work/fits-out.bmp"
fi

# A write that fails part-way (files past 64 KiB refused, as a full disk refuses them) leaves the
# output written before as it was, and no partial file beside it.
expect "a first output" 0 "" -- --input "$work/in.bmp" --output "$work/kept.bmp"
cp "$work/kept.bmp" "$work/kept.before"
ls "$work" >"$work/entries.before"
before=$failures
(ulimit -f 64 && trap '' XFSZ && expect "a write past the file-size limit" 1 "error: cannot write .*kept.bmp: .*" -- \
  --input "$work/in.bmp" --output "$work/kept.bmp"; exit $((failures - before)))
failures=$((failures + $?))
cmp -s "$work/kept.bmp" "$work/kept.before" || fail "the failed write changed the output written before"
ls "$work" | diff "$work/entries.before" - >/dev/null || fail "the failed write left $(ls "$work" | diff "$work/entries.before" - | grep '^>')"

# Names with characters outside Shift-JIS: under wine they cannot be opened or made by the names the
# program receives, and it says so; natively they are names like any other.
cp "$work/mask.bmp" "$work/한mask.bmp"
if [ ${#runner[@]} -gt 0 ]; then
  expect "a mask named in Hangul" 1 "error: the mask .*\?mask.bmp: its name has characters that the system's code page \(932\) cannot write, .*" -- \
    --input "$work/in.bmp" --output "$work/out.bmp" --mask "$work/한mask.bmp"
  expect "an output named in Hangul" 1 "error: the output .*\?out.bmp: its name has characters that the system's code page \(932\) cannot write, .*" -- \
    --input "$work/in.bmp" --output "$work/한out.bmp"
  [ -e "$work/한out.bmp" ] && fail "an output named in Hangul was written under another name's guise"
else
  expect "a mask named in Hangul" 0 "" -- --input "$work/in.bmp" --output "$work/out.bmp" --mask "$work/한mask.bmp"
  expect "an output named in Hangul" 0 "" -- --input "$work/in.bmp" --output "$work/한out.bmp"
fi

# Under wine the command's hook also hears of boxes that other programs show while it runs: it
# answers none of them. VELMORA_COMMAND_HOLDER runs the command and holds it, once it has loaded
# the apply filter, until another program's box is up; it cancels the box after the command ended.
if [ ${#runner[@]} -gt 0 ]; then
  rm -f "$work/box-report"
  timeout 120 "${runner[@]}" "${VELMORA_COMMAND_HOLDER:?the wine case needs VELMORA_COMMAND_HOLDER}" box \
    "$work/box-report" VelmoraExe.auf "$program" --input "$work/in.bmp" --output "$work/box-out.bmp" >/dev/null \
    2>"$work/err"
  status=$?
  report="$(tr -d '\r' <"$work/box-report" 2>/dev/null)"
  echo "another program's box: status $status, ${report:-no report}"
  [ "$status" = 0 ] || fail "the program that shows another program's box ended with $status"
  [[ "$report" =~ ^held\ yes, ]] || fail "the command never loaded the apply filter while another program's box was to come"
  [[ "$report" =~ ,\ command\ 0, ]] || fail "the command did not end with 0 while another program's box was shown"
  grep -q "Another program" "$work/err" && fail "the command answered another program's box: $(cat "$work/err")"
  [[ "$report" =~ ,\ box\ 2$ ]] || fail "another program's box was not closed by its own Cancel"
fi

# Ctrl-C reaches the whole foreground process group: the program gets a group of
# its own, with SIGINT not ignored, as job control starts it (a script's background
# jobs otherwise ignore SIGINT). It is interrupted where it is held, so that nothing
# but Ctrl-C can end it: natively in writing its picture to a FIFO that the test
# reads no further than the first bytes; under wine VELMORA_COMMAND_HOLDER keeps it
# at the apply filter's entry, ignores Ctrl-C itself and reports the command's status.
# After two minutes a watchdog ends a command that Ctrl-C did not.
mkfifo "$work/held"
rm -f "$work/held-report"
set -m
if [ ${#runner[@]} -gt 0 ]; then
  "${runner[@]}" "$VELMORA_COMMAND_HOLDER" keep "$work/held-report" VelmoraExe.auf "$program" \
    --input "$work/in.bmp" --output "$work/held-out.bmp" >"$work/held" 2>/dev/null &
else
  "$program" --input "$work/in.bmp" --output "$work/held" >/dev/null 2>&1 &
fi
pid=$!
set +m
( trap 'exit 0' TERM; sleep 120 & wait $!; kill -KILL -- "-$pid" ) >/dev/null 2>&1 &
watchdog=$!
held=""
if [ ${#runner[@]} -gt 0 ]; then
  exec 8<"$work/held"
  read -r held <&8  # its "held", or nothing once it has ended without
  held="${held%$'\r'}"
else
  exec 8<>"$work/held"
  IFS= read -r -N 2 held <&8  # the first bytes of its picture
  [ "$held" = BM ] && held=held
fi
kill -INT -- "-$pid" 2>/dev/null
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
exec 8<&-
if [ ${#runner[@]} -gt 0 ]; then
  report="$(tr -d '\r' <"$work/held-report" 2>/dev/null)"
  echo "Ctrl-C while held (${held:-not held}): holder status $status, ${report:-no report}"
  [ "$held" = held ] && [[ "$report" =~ ^held\ yes, ]] || fail "the command ended before it was held at the apply filter"
  [ "$status" = 137 ] && fail "Ctrl-C did not end the command: the watchdog did"
  [[ "$report" =~ ,\ command\ 130$ ]] || fail "Ctrl-C ended the command with ${report##*command }, not 130"
  [ -e "$work/held-out.bmp" ] && fail "Ctrl-C before the write left an output"
else
  echo "Ctrl-C while held (${held:-not held}): status $status"
  [ "$held" = held ] || fail "the command ended before it wrote its picture"
  [ "$status" = 137 ] && fail "Ctrl-C did not end the command: the watchdog did"
  [ "$status" = 130 ] || fail "Ctrl-C ended the command with $status, not 130"
fi

python3 - "$work/large.bmp" <<'PYTHON'
import struct, sys
width, height = 6000, 4000
stride = (width * 3 + 3) // 4 * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54) +
            struct.pack("<iiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0))
    f.truncate(54 + stride * height)
PYTHON
# Ctrl-C once the new file is being written: whenever it lands, no new file is left, and the
# status says whether the output is there (130: not written; 0: written whole). The checks hold
# wherever the interrupt lands, so its moment decides nothing; it is sent once the new file is
# seen, tried up to three times to land inside the write (the unit tests hold each stage of it).
hit=no
for attempt in 1 2 3; do
  rm -f "$work/large-out.bmp"
  set -m
  "${runner[@]}" "$program" --input "$work/large.bmp" --output "$work/large-out.bmp" >/dev/null 2>"$work/err" &
  pid=$!
  set +m
  seen=no
  while kill -0 "$pid" 2>/dev/null; do
    if compgen -G "$work/large-out.bmp.*.part" >/dev/null; then
      seen=yes
      break
    fi
    sleep 0.002
  done
  kill -INT -- "-$pid" 2>/dev/null
  wait "$pid"
  status=$?
  echo "Ctrl-C while writing (attempt $attempt, the new file seen: $seen): status $status: $(tr -d '\r' <"$work/err" | grep -v '^starting wine')"
  left="$(compgen -G "$work/*.part")" && fail "Ctrl-C while writing left $left"
  case "$status" in
    130) [ -e "$work/large-out.bmp" ] && fail "Ctrl-C while writing: status 130, yet the output is there" ;;
    0) [ "$(stat -c %s "$work/large-out.bmp" 2>/dev/null)" = $((54 + 18000 * 4000)) ] ||
      fail "Ctrl-C while writing: status 0, yet the output is not whole" ;;
    *) fail "Ctrl-C while writing ended with $status" ;;
  esac
  if [ "$seen" = yes ]; then
    hit=yes
    break
  fi
done
echo "Ctrl-C while writing: the new file seen before the interrupt: $hit"

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
