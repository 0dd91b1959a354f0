#!/bin/bash
# Runs a Windows program under wine as our users' systems do: Japanese locale
# (ANSI code page 932) and the project's own prefix under the build folder.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   scripts/wine-run.sh --start-session OWNER
#   scripts/wine-run.sh --stop-session OWNER
#
# Starting wine costs seconds a call; a session keeps one wine server (and a
# virtual display where there is none) for every call until OWNER stops it, and
# a call then takes a fraction of a second. Starting a session while one runs
# does nothing, and only its owner stops it, so scripts can nest. A call outside
# a session starts wine (and a display) for itself and waits until wine has
# ended; such calls may run side by side.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${VELMORA_WINEPREFIX:-$here/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
session="$WINEPREFIX.session"  # lines: owner, display, pid of our virtual display (0: none)

prepare_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: making the wine prefix $WINEPREFIX (once, about 20 s)..." >&2
    mkdir -p "$WINEPREFIX"
    WINEARCH=win32 wineboot --init 9>&- </dev/null >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # Japanese fonts under the names that Windows gives them, and the caption buttons' font, once per prefix.
  if [ ! -f "$WINEPREFIX/.velmora-fonts" ] || [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    "$here/scripts/wine-fonts.sh" 9>&- && touch "$WINEPREFIX/.velmora-fonts"
  fi
  # Windows that no window manager handles: on a virtual display there is none,
  # and a managed window then takes about 2 s to close (each message box did).
  if [ ! -f "$WINEPREFIX/.velmora-unmanaged" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f 9>&- </dev/null >/dev/null 2>&1 &&
      wineserver -w && touch "$WINEPREFIX/.velmora-unmanaged"
  fi
  # A crash prints its backtrace and ends the program, instead of waiting in the
  # debugger's dialog until a test's time runs out.
  if [ ! -f "$WINEPREFIX/.velmora-no-crash-dialog" ]; then
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f 9>&- </dev/null >/dev/null 2>&1 &&
      wineserver -w && touch "$WINEPREFIX/.velmora-no-crash-dialog"
  fi
}

# True with owner, display and display_pid set when a session serves this prefix.
read_session() {
  [ -f "$session" ] || return 1
  { read -r owner && read -r display && read -r display_pid; } <"$session" || return 1
  if [ "$display_pid" != 0 ] && ! kill -0 "$display_pid" 2>/dev/null; then
    rm -f "$session"  # left by a run that was killed
    return 1
  fi
  return 0
}

# Sets display and display_pid: $DISPLAY, or a virtual display of our own.
start_display() {
  display="${DISPLAY:-}"
  display_pid=0
  [ -n "$display" ] && return 0
  # Xvfb picks a free number and writes it to fd 3, a FIFO read until it has (or has ended);
  # the minute only ends a display that never comes up.
  local fifo_folder number=""
  fifo_folder="$(mktemp -d)"
  mkfifo "$fifo_folder/number"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_folder/number" 9>&- </dev/null >/dev/null 2>&1 &
  display_pid=$!
  read -r -t 60 number <"$fifo_folder/number"
  rm -rf "$fifo_folder"
  display=":$number"
  if [ "$display" = ":" ]; then
    kill "$display_pid" 2>/dev/null
    echo "wine-run: Xvfb did not start" >&2
    return 1
  fi
}

start_session() {  # owner
  read_session && return 0
  prepare_prefix
  start_display || return 1
  echo "starting wine..." >&2
  # A persistent server, and wine's own services started once by a first program.
  DISPLAY="$display" setsid wineserver -p 9>&- </dev/null >/dev/null 2>&1
  DISPLAY="$display" wine cmd.exe /c exit 9>&- </dev/null >/dev/null 2>&1
  printf '%s\n%s\n%s\n' "$1" "$display" "$display_pid" >"$session"
}

stop_session() {  # owner
  read_session || return 0
  [ "$owner" = "$1" ] || return 0
  DISPLAY="$display" wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  [ "$display_pid" != 0 ] && kill "$display_pid" 2>/dev/null
  rm -f "$session"
  return 0
}

# Sessions and prefixes are made one at a time.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
case "${1:-}" in
  --start-session) flock 9; start_session "${2:?--start-session needs an owner name}"; exit ;;
  --stop-session) flock 9; stop_session "${2:?--stop-session needs an owner name}"; exit ;;
  "") echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...] | --start-session OWNER | --stop-session OWNER" >&2; exit 2 ;;
esac

flock 9
if read_session; then
  exec 9>&-
  DISPLAY="$display" exec wine "$@"
fi
# Alone: wine for this call, and a display that stays until wine's server has
# ended, since other calls that run meanwhile share that server.
prepare_prefix
start_display || exit 1
exec 9>&-
echo "starting wine..." >&2
trap 'wineserver -w 2>/dev/null; [ "$display_pid" = 0 ] || kill "$display_pid" 2>/dev/null' EXIT
trap 'exit 130' INT TERM
DISPLAY="$display" wine "$@"
