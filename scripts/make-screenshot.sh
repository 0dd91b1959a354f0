#!/bin/bash
# Captures the start filter's settings window, as our host shows it under wine
# with the Japanese locale and fonts, and keeps PNG copies for the documentation:
#   settings-window.png         rectangle mode, the demonstration's region;
#   settings-window-mask.png    the same with a mask in slot 0;
#   settings-window-opened.png  as a new user first opens it: nothing set;
#   settings-window-sized.png   then 横幅 and 高さ raised, the guide's first steps.
# All in docs/pictures/. Needs the Windows build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/docs/pictures"
tool="${VELMORA_SCREENSHOT:-$here/build/windows/testhost/velmora-screenshot.exe}"
if [ ! -f "$tool" ]; then
  echo "make-screenshot: build the Windows side first (ninja -C build/windows); $tool is missing" >&2
  exit 1
fi
convert=/usr/bin/convert
[ -x "$convert" ] || convert="$(command -v convert || true)"
if [ -z "$convert" ]; then
  echo "make-screenshot: needs ImageMagick's convert (apt-get install imagemagick)" >&2
  exit 1
fi

work="$(mktemp -d)"
# One wine server for every run below, stopped at the end.
trap 'rm -rf "$work"; "$here/scripts/wine-run.sh" --stop-session make-screenshot.sh' EXIT
"$here/scripts/wine-run.sh" --start-session make-screenshot.sh
mkdir -p "$out"
shoot() {  # picture name, tool options
  local name="$1"
  shift
  (cd "$work" && "$here/scripts/wine-run.sh" "$tool" "$name.bmp" "$@")
  # No time stamps in the files, so that an unchanged window gives an unchanged file.
  "$convert" "$work/$name.bmp" -strip "$out/$name.png"
  echo "made docs/pictures/$name.png"
}
shoot settings-window
shoot settings-window-mask --mask
shoot settings-window-opened --as-opened
# The first steps of the guide (はじめて使うとき) raise only 横幅 and 高さ.
shoot settings-window-sized --region 0,0,320,180
