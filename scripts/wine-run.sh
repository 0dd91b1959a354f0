#!/bin/bash
# Runs a Windows program under wine as our users' systems do: Japanese locale
# (ANSI code page 932) and the project's own prefix under the build folder.
set -e
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${VELMORA_WINEPREFIX:-$here/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEARCH=win32 wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Japanese fonts under the names that Windows gives them, once per prefix.
if [ ! -f "$WINEPREFIX/.velmora-fonts" ]; then
  "$here/scripts/wine-fonts.sh" && touch "$WINEPREFIX/.velmora-fonts"
fi
# Windows need a display: a virtual one where there is none.
if [ -z "$DISPLAY" ] && command -v xvfb-run >/dev/null; then
  # Wait for wine to finish with the display before the display goes away.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'wine "$@"; status=$?; wineserver -w; exit $status' wine-run "$@"
fi
exec wine "$@"
