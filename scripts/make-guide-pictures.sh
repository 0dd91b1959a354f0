#!/bin/bash
# Makes the three pictures that the user guide adds to the demonstration's set, in
# docs/pictures/ (the release archive carries them):
#   region-reach.png  which part of a 1280x720, 1920x1080 and 3840x2160 frame the
#                     region can cover, drawn from the tracks' upper bounds;
#   before-after.png  the sample, the inverting filter alone, and the pair keeping
#                     its effect inside the rectangle;
#   mask-effect.png   the star mask where it lies on the sample, and the pair with
#                     white kept and with white restored;
# the last two from make-pictures.sh's output, which our host made from the plug-ins.
# Needs ImageMagick and the IPA Gothic font (both installed by install-dependencies.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/docs/pictures"
if ! command -v convert >/dev/null; then
  echo "make-guide-pictures: needs ImageMagick's convert (apt-get install imagemagick)" >&2
  exit 1
fi
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
if [ ! -f "$font" ]; then
  echo "make-guide-pictures: needs $font (apt-get install fonts-ipafont-gothic)" >&2
  exit 1
fi
# No time stamps in the files, so that an unchanged picture gives an unchanged file.
png=(-strip -alpha off -depth 8 -define png:exclude-chunks=date,time)

# The tracks' upper bounds: X and W reach 1024, Y and H 720.
max_x=1024 max_y=720
reach_x=$((2 * max_x)) reach_y=$((2 * max_y))
scale=10  # frame pixels per picture pixel
start_colour='#2f6fcf' reach_colour='#a9c9f5' none_colour='#dcdcdc' line_colour='#505050'
margin=16 gap=44 top=40

draw=()
left=$margin
for size in 1280x720 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  fw=$((w / scale)) fh=$((h / scale))
  rw=$(( (reach_x < w ? reach_x : w) / scale )) rh=$(( (reach_y < h ? reach_y : h) / scale ))
  sw=$(( (max_x < w ? max_x : w) / scale )) sh=$(( (max_y < h ? max_y : h) / scale ))
  draw+=(-fill "$none_colour" -stroke none -draw "rectangle $left,$top $((left + fw - 1)),$((top + fh - 1))"
         -fill "$reach_colour" -draw "rectangle $left,$top $((left + rw - 1)),$((top + rh - 1))"
         -fill "$start_colour" -draw "rectangle $left,$top $((left + sw - 1)),$((top + sh - 1))"
         -fill none -stroke "$line_colour" -draw "rectangle $left,$top $((left + fw - 1)),$((top + fh - 1))"
         -stroke none -fill black -pointsize 15 -draw "text $left,$((top - 10)) '${w}×${h}'")
  # Where the bounds fall inside the frame, their values along its bottom and right edges.
  draw+=(-pointsize 11 -fill "$line_colour")
  for x in $max_x $reach_x; do
    [ "$x" -lt "$w" ] && draw+=(-draw "line $((left + x / scale)),$((top + fh)) $((left + x / scale)),$((top + fh + 3))"
                                -draw "text $((left + x / scale - 12)),$((top + fh + 15)) '$x'")
  done
  for y in $max_y $reach_y; do
    [ "$y" -lt "$h" ] && draw+=(-draw "line $((left + fw)),$((top + y / scale)) $((left + fw + 3)),$((top + y / scale))"
                                -draw "text $((left + fw + 6)),$((top + y / scale + 4)) '$y'")
  done
  left=$((left + fw + gap))
done
width=$((left - gap + margin + 20))
legend=$((top + 2160 / scale + 32))
swatch() {  # row, colour, text
  local y=$((legend + $1 * 24))
  draw+=(-fill "$2" -stroke "$line_colour" -draw "rectangle $margin,$y $((margin + 28)),$((y + 14))"
         -stroke none -fill black -pointsize 14 -draw "text $((margin + 40)),$((y + 13)) '$3'")
}
swatch 0 "$start_colour" "範囲の左上の角を置ける所(X座標≦${max_x}、Y座標≦${max_y})"
swatch 1 "$reach_colour" "横幅と高さを広げると届く所(X座標+横幅≦${reach_x}、Y座標+高さ≦${reach_y})"
swatch 2 "$none_colour" "長方形もマスクも届かない所"
height=$((legend + 3 * 24 + margin))
mkdir -p "$out"
convert -size "${width}x${height}" xc:white -font "$font" "${draw[@]}" "${png[@]}" "$out/region-reach.png"
echo "made docs/pictures/region-reach.png"

# The demonstration's region, where the mask lies (testhost/command/demo_set.cpp).
region_x=160 region_y=90
for picture in sample.png filtered.png rectangle-filter-inside.png mask-star.png star-white-kept.png \
               star-white-restored.png; do
  if [ ! -f "$out/$picture" ]; then
    echo "make-guide-pictures: $out/$picture is missing; run scripts/make-pictures.sh first" >&2
    exit 1
  fi
done
panel() {  # label (lines apart by \n), then the ImageMagick operations that make the picture
  local label=$1 lines
  shift
  lines=$(printf '%s\n' "$label" | wc -l)
  # Half size, the label above it.
  panels+=("(" "$@" -resize 50% -background white -font "$font" -pointsize 14 -fill black
           -gravity north -splice "0x$((4 + 20 * lines))" -annotate +0+4 "$label" ")")
}

panels=()
panel "元の絵" "$out/sample.png"
panel "反転フィルターだけ" "$out/filtered.png"
panel "ベルモラではさむ(長方形の中だけ)" "$out/rectangle-filter-inside.png"
convert "${panels[@]}" -bordercolor white -border 8 +append "${png[@]}" "$out/before-after.png"
echo "made docs/pictures/before-after.png"

panels=()
panel $'星のマスクを範囲に置いた所\n(間のフィルターは色の反転)' "$out/sample.png" "$out/mask-star.png" \
  -gravity northwest -geometry "+$region_x+$region_y" -composite
panel $'「白い部分のみフィルター」オン\n白い所に効果が残る' "$out/star-white-kept.png"
panel $'「白い部分のみフィルター」オフ\n白い所が元の絵に戻る' "$out/star-white-restored.png"
convert "${panels[@]}" -bordercolor white -border 8 +append "${png[@]}" "$out/mask-effect.png"
echo "made docs/pictures/mask-effect.png"
