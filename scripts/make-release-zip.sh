#!/bin/bash
# Packs the release archive: the given files of one folder (paths below it),
# under that folder's name, in the order given. The same files always give the
# same archive: every entry is dated SOURCE_DATE_EPOCH (else the release's time,
# scripts/source-date.sh) in UTC, and carries a fixed mode (0755 when the file is
# executable, else 0644), no extra fields and no folder entries.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: make-release-zip.sh ARCHIVE.zip FOLDER FILE..." >&2
  exit 2
fi
archive="$1"
folder="$2"
shift 2
if ! command -v zip >/dev/null; then
  echo "make-release-zip: needs zip (apt-get install zip)" >&2
  exit 1
fi
epoch="${SOURCE_DATE_EPOCH:-}"
if [ -z "$epoch" ]; then
  epoch="$("$(dirname "${BASH_SOURCE[0]}")/source-date.sh")"
fi
if ! [[ "$epoch" =~ ^[0-9]+$ ]]; then
  echo "make-release-zip: SOURCE_DATE_EPOCH is not a number of seconds: $epoch" >&2
  exit 1
fi
# A zip entry's time counts in steps of 2 s: the even second at or before it,
# so that zip has nothing to round.
epoch=$((epoch - epoch % 2))
export TZ=UTC
# Copies carry the time and mode, so the build's own files keep theirs.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="$(basename "$folder")"
mkdir "$work/$name"
entries=()
for file in "$@"; do
  mkdir -p "$(dirname "$work/$name/$file")"
  cp "$folder/$file" "$work/$name/$file"
  if [ -x "$folder/$file" ]; then
    chmod 0755 "$work/$name/$file"
  else
    chmod 0644 "$work/$name/$file"
  fi
  touch -d "@$epoch" "$work/$name/$file"
  entries+=("$name/$file")
done
partial="$archive.partial"
rm -f "$partial"
(cd "$work" && zip -q -X -D -9 "$partial" "${entries[@]}")
mv "$partial" "$archive"
