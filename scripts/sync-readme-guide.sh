#!/bin/bash
# Copies the user guide (docs/user-guide.ja.md) into README.md between the
# user-guide markers, one heading level down and without its title.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readme="$root/README.md"
guide="$root/docs/user-guide.ja.md"
start='<!-- user-guide:start -->'
end='<!-- user-guide:end -->'
if ! grep -qxF "$start" "$readme" || ! grep -qxF "$end" "$readme"; then
  echo "sync-readme-guide: README.md lacks the lines $start and $end" >&2
  exit 1
fi
updated="$(mktemp)"
trap 'rm -f "$updated"' EXIT
{
  sed -n "1,/^$start\$/p" "$readme"
  echo
  tail -n +3 "$guide" | sed 's/^#/##/'
  echo
  sed -n "/^$end\$/,\$p" "$readme"
} >"$updated"
cp "$updated" "$readme"
echo "README.md: user guide brought up to date"
