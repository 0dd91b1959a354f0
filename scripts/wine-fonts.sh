#!/bin/bash
# Gives the wine prefix the Japanese fonts that our users' systems have, by
# replacing their names with the IPA fonts (Debian: fonts-ipafont-gothic):
# the file-select panel asks for "ＭＳ Ｐゴシック", dialogs for "MS Shell Dlg",
# which the Japanese locale maps to "MS UI Gothic". Also copies in wine's own
# Marlett, which draws the caption buttons (without it the close button shows
# an "r"). Run with WINEPREFIX set (scripts/wine-run.sh does it once per prefix).
set -euo pipefail
key='HKCU\Software\Wine\Fonts\Replacements'
replace() {  # windows name, IPA name
  wine reg add "$key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null
}
if ! fc-list 2>/dev/null | grep -q IPAPGothic; then
  echo "wine-fonts: the IPA fonts are missing (apt-get install fonts-ipafont-gothic); Japanese text may show as boxes" >&2
fi
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
else
  echo "wine-fonts: $marlett is missing (apt-get install fonts-wine); caption buttons will show letters" >&2
fi
replace 'ＭＳ Ｐゴシック' IPAPGothic
replace 'ＭＳ ゴシック' IPAGothic
replace 'MS PGothic' IPAPGothic
replace 'MS Gothic' IPAGothic
replace 'MS UI Gothic' IPAPGothic
wineserver -w || true
