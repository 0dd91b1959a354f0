#!/bin/bash
# Runs a command with SOURCE_DATE_EPOCH taken from the file that the build keeps
# up to date (scripts/source-date.sh --update FILE): the plug-ins' link, where ld
# writes it as the PE and export directory time stamps, and the archive's packing.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: with-source-date.sh EPOCH_FILE COMMAND [ARGUMENT...]" >&2
  exit 2
fi
SOURCE_DATE_EPOCH="$(cat "$1")"
export SOURCE_DATE_EPOCH
shift
exec "$@"
