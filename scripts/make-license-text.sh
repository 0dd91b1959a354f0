#!/bin/bash
# Makes the licence that goes into the release archive: LICENSE with CRLF line
# ends, for the editors of Windows, its copyright line giving the year of the
# release's time (SOURCE_DATE_EPOCH, else scripts/source-date.sh), as the guide's
# 更新履歴 and the archive's dates do.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: make-license-text.sh LICENSE OUTPUT.txt" >&2
  exit 2
fi
source="$1"
output="$2"
mkdir -p "$(dirname "$output")"
partial="$output.partial"
trap 'rm -f "$partial"' EXIT

epoch="${SOURCE_DATE_EPOCH:-$("$(dirname "${BASH_SOURCE[0]}")/source-date.sh")}"
year="$(date -u -d "@$epoch" +%Y)"
line='^(Copyright \(c\) )[0-9]{4}( )'
if [ "$(grep -cE "$line" "$source")" -ne 1 ]; then
  echo "make-license-text: $source needs one line 'Copyright (c) YYYY NAME'" >&2
  exit 1
fi
sed -E -e 's/\r$//' -e "s/$line/\\1$year\\2/" -e 's/$/\r/' "$source" >"$partial"
mv "$partial" "$output"
