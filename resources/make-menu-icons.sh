#!/usr/bin/env bash
# Draws the context menu's item icons (PNG) with ImageMagick: "about" is an "i" in a circle,
# "exit" a power sign; green and red for normal windows, white for private mode's dark menus.
# Run from the repository root to redraw resources/menu-icons/; the output carries no time
# stamps, so it redraws byte for byte.
set -euo pipefail
out=${1:-resources/menu-icons}
mkdir -p "$out"
png() {  # file, drawing arguments
  local file=$1
  shift
  convert "$@" -depth 8 -strip -define png:exclude-chunks=date,time "$file"
}
about() {  # size, circle colour, glyph colour, file
  local s=$1 c=$(( $1 / 2 ))
  png "$4" -size "${s}x${s}" xc:none -fill "$2" -draw "circle $c,$c $c,1" \
    -fill "$3" -draw "circle $c,$(( s / 4 + 1 )) $c,$(( s / 4 + 3 ))" \
    -draw "rectangle $(( c - 1 )),$(( s * 2 / 5 + 1 )) $(( c + 1 )),$(( s * 3 / 4 + 1 ))"
}
power() {  # size, colour, file
  local s=$1 c=$(( $1 / 2 ))
  png "$3" -size "${s}x${s}" xc:none -fill none -stroke "$2" -strokewidth 2 \
    -draw "arc 3,4 $(( s - 4 )),$(( s - 3 )) -60 240" \
    -draw "line $c,2 $c,$(( c + 1 ))"
}
about 24 '#2e9d4a' white "$out/about_green.png"
about 20 white '#333333' "$out/about_white.png"
power 24 '#d13438' "$out/exit_red.png"
power 24 white "$out/exit_white.png"
