#!/usr/bin/env bash
# Draws the picture of the tab close button with ImageMagick: a red "X" with round ends, one
# image for each size the button's picture takes on the monitor scales the shell knows
# (12 to 36 pixels), so the system never has to stretch one. Run from the repository root to
# redraw resources/close-page.ico; the output carries no time stamps, so it redraws byte for byte.
set -euo pipefail
out=${1:-resources/close-page.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 12 16 18 22 30 32 36; do
  near=$(awk "BEGIN { print $size * 0.22 }")
  far=$(awk "BEGIN { print $size * 0.78 - 1 }")
  stroke=$(awk "BEGIN { w = $size / 7; if (w < 1.6) w = 1.6; print w }")
  convert -size "${size}x${size}" xc:none -fill none -stroke '#c42b1c' -strokewidth "$stroke" \
    -draw "stroke-linecap round line $near,$near $far,$far" \
    -draw "stroke-linecap round line $far,$near $near,$far" \
    -depth 8 -strip -define png:exclude-chunks=date,time "$work/close-$size.png"
  pictures+=("$work/close-$size.png")
done
convert "${pictures[@]}" "$out"
