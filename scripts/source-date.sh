#!/bin/bash
# Prints the release's time, in seconds since 1970 UTC: the plug-ins' PE time
# stamps and the archive's entry times. Every clean copy of one commit must print
# the same, so the build's own clock is never used. In this order:
#   1. SOURCE_DATE_EPOCH, when set and not empty;
#   2. in a git checkout, the time of the commit checked out;
#   3. in a tree unpacked from `git archive`, that time too, which git wrote into
#      release/commit-time;
#   4. otherwise (a copy without git history, not made by `git archive`):
#      1980-01-01 00:00:00, the earliest time a zip entry can hold, with a warning.
# usage: source-date.sh [--update FILE] [SOURCE_FOLDER]   (default: this script's tree)
#   --update FILE  writes the time into FILE instead, leaving FILE untouched when it
#                  holds it already (what the build depends on).
set -euo pipefail
update=""
if [ "${1:-}" = --update ]; then
  update="$2"
  shift 2
fi
source="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd -P)"
earliest=315532800  # 1980-01-01: zip cannot date an entry earlier
latest=4294967295   # the PE time stamp is 32 bits

checked() {  # seconds, where they come from
  if ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -lt "$earliest" ] || [ "$1" -gt "$latest" ]; then
    echo "source-date: $2 gives '$1', not a time from 1980 to 2106 in seconds since 1970" >&2
    exit 1
  fi
  if [ -z "$update" ]; then
    echo "$1"
  elif [ "$(cat "$update" 2>/dev/null)" != "$1" ]; then
    echo "$1" >"$update.partial"
    mv "$update.partial" "$update"
  fi
}

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  checked "$SOURCE_DATE_EPOCH" SOURCE_DATE_EPOCH
  exit 0
fi

# Only a checkout of this tree itself counts, not some repository that merely
# holds an unpacked copy. Reading one commit's time is safe in a clone that
# belongs to another user (root building a user's clone).
if command -v git >/dev/null; then
  git=(git -c safe.directory="$source" -C "$source")
  if top="$("${git[@]}" rev-parse --show-toplevel 2>/dev/null)" && [ "$(cd "$top" && pwd -P)" = "$source" ]; then
    checked "$("${git[@]}" log -1 --format=%ct HEAD)" "the commit checked out"
    exit 0
  fi
fi

stamped="$(tr -d '\r\n' <"$source/release/commit-time" 2>/dev/null || true)"
if [[ "$stamped" =~ ^[0-9]+$ ]]; then
  checked "$stamped" release/commit-time
  exit 0
fi

echo "warning: $source is neither a git checkout nor unpacked from git archive: the release is dated" \
  "1980-01-01, and its files differ from those of a clone. To date it by its commit, build in a clone," \
  "or set SOURCE_DATE_EPOCH to the commit's time (git log -1 --format=%ct, in a clone)." >&2
checked "$earliest" "the fallback"
