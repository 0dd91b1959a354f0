#!/bin/bash
# Writes OUTPUT in the form `sha256sum --check` reads, for files named relative
# to the current folder, so that users can check what they downloaded beside it.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: write-sha256sums.sh OUTPUT FILE..." >&2
  exit 2
fi
output="$1"
shift
sha256sum -- "$@" >"$output.partial"
mv "$output.partial" "$output"
