#!/bin/bash
# Makes the user guide that goes into the release archive: the UTF-8 Markdown
# source as plain text in Shift-JIS (code page 932) with CRLF line ends, as
# Japanese Windows editors expect. Headings get marks instead of '#'; a picture
# line, ![text](pictures/NAME.png), names the file that the archive's pictures
# folder holds. The 更新履歴 entry of the version in the title,
# "- バージョン V (YYYY年)...", gets the year of the release's time:
# SOURCE_DATE_EPOCH, else scripts/source-date.sh, as the archive's dates.
# Fails, leaving no output, when a character has no Shift-JIS form or the entry
# is missing.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: make-guide-text.sh GUIDE.md OUTPUT.txt" >&2
  exit 2
fi
source="$1"
output="$2"
mkdir -p "$(dirname "$output")"
partial="$output.partial"
trap 'rm -f "$partial"' EXIT

# A trailing CR on each line; the source itself must not carry any.
if grep -q $'\r' "$source"; then
  echo "make-guide-text: $source has CR characters; keep it with LF line ends" >&2
  exit 1
fi
epoch="${SOURCE_DATE_EPOCH:-$("$(dirname "${BASH_SOURCE[0]}")/source-date.sh")}"
year="$(date -u -d "@$epoch" +%Y)"
version="$(sed -nE '1s/^# .*\(バージョン ([0-9.]+)\)$/\1/p' "$source")"
entry="^(- バージョン ${version//./\\.} \()[0-9]{4}(年\))"
if [ -z "$version" ] || [ "$(grep -cE "$entry" "$source")" -ne 1 ]; then
  echo "make-guide-text: $source needs a title ending in (バージョン V) and one 更新履歴 line" \
    "'- バージョン V (YYYY年)...' for it" >&2
  exit 1
fi
sed -E -e "s/$entry/\\1$year\\2/" -e 's/^# (.*)$/\1/' -e 's/^## /■ /' -e 's/^### /◆ /' \
  -e 's/^!\[[^]]*\]\(pictures\/([^)]+)\)$/【画像】pictures フォルダーの \1/' -e 's/$/\r/' "$source" |
  iconv -f UTF-8 -t CP932 >"$partial" || {
  echo "make-guide-text: $source holds a character that Shift-JIS (CP932) cannot represent" >&2
  exit 1
}
mv "$partial" "$output"
