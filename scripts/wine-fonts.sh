#!/bin/bash
# Gives the wine prefix the Japanese fonts that our users' systems have, by
# replacing their names with the IPA fonts (Debian: fonts-ipafont-gothic):
# the file-select panel asks for "ＭＳ Ｐゴシック", dialogs for "MS Shell Dlg",
# which the Japanese locale maps to "MS UI Gothic". Run with WINEPREFIX set
# (scripts/wine-run.sh does it once per prefix).
set -euo pipefail
key='HKCU\Software\Wine\Fonts\Replacements'
replace() {  # windows name, IPA name
  wine reg add "$key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null
}
if ! fc-list 2>/dev/null | grep -q IPAPGothic; then
  echo "wine-fonts: the IPA fonts are missing (apt-get install fonts-ipafont-gothic); Japanese text may show as boxes" >&2
fi
replace 'ＭＳ Ｐゴシック' IPAPGothic
replace 'ＭＳ ゴシック' IPAGothic
replace 'MS PGothic' IPAPGothic
replace 'MS Gothic' IPAGothic
replace 'MS UI Gothic' IPAPGothic
wineserver -w || true
