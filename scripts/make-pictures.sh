#!/bin/bash
# Runs the host's demonstration and keeps PNG copies of its pictures for the
# documentation: under wine with the real DLLs when the Windows build exists,
# else natively, and then the guide's own three (make-guide-pictures.sh).
# VELMORA_HOST names another velmora-host(.exe) to run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/docs/pictures"
host="${VELMORA_HOST:-}"
if [ -z "$host" ]; then
  if [ -f "$here/build/windows/testhost/velmora-host.exe" ]; then
    host="$here/build/windows/testhost/velmora-host.exe"
  elif [ -x "$here/build/linux/testhost/velmora-host" ]; then
    host="$here/build/linux/testhost/velmora-host"
  else
    echo "make-pictures: build velmora-host first (build/windows or build/linux)" >&2
    exit 1
  fi
fi
if ! command -v convert >/dev/null; then
  echo "make-pictures: needs ImageMagick's convert (apt-get install imagemagick)" >&2
  exit 1
fi

work="$(mktemp -d)"
# One wine server for every run below, stopped at the end.
trap 'rm -rf "$work"; "$here/scripts/wine-run.sh" --stop-session make-pictures.sh' EXIT
"$here/scripts/wine-run.sh" --start-session make-pictures.sh
case "$host" in
  *.exe) (cd "$work" && "$here/scripts/wine-run.sh" "$host" --demo-folder demo) ;;
  *) (cd "$work" && "$host" --demo-folder demo) ;;
esac

mkdir -p "$out"
for bmp in "$work"/demo/*.bmp; do
  name="$(basename "$bmp" .bmp)"
  # No time stamps in the files, so that unchanged pictures stay unchanged.
  convert "$bmp" -strip "$out/$name.png"
  echo "made docs/pictures/$name.png"
done
# The guide's before/after and mask pictures are made from these, beside its drawing of the bounds.
"$here/scripts/make-guide-pictures.sh"
