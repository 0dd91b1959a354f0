#!/bin/bash
# Packs the release archive: the given files of one folder (paths below it),
# under that folder's name. Every entry gets the same time and no extra
# attributes, so that the same files always give the same archive.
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
export TZ=UTC
# Copies carry the fixed time, so the build's own files keep theirs.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="$(basename "$folder")"
mkdir "$work/$name"
entries=()
for file in "$@"; do
  mkdir -p "$(dirname "$work/$name/$file")"
  cp "$folder/$file" "$work/$name/$file"
  touch -d '2024-01-01 00:00:00' "$work/$name/$file"
  entries+=("$name/$file")
done
partial="$archive.partial"
rm -f "$partial"
(cd "$work" && zip -q -X -D -9 "$partial" "${entries[@]}")
mv "$partial" "$archive"
