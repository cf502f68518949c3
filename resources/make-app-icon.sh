#!/usr/bin/env bash
# Draws the application icon (64x64 PNG) with ImageMagick: a rounded blue tile with a white
# "V" and a lighter band for the window's title bar. Run from the repository root to redraw
# resources/app-icon.png; the output carries no time stamps, so it redraws byte for byte.
set -euo pipefail
out=${1:-resources/app-icon.png}
convert -size 64x64 xc:none \
  -fill '#1f5fa8' -draw 'roundrectangle 2,2 61,61 12,12' \
  -fill '#4f8fd8' -draw 'roundrectangle 2,2 61,20 12,12' -draw 'rectangle 2,12 61,20' \
  -fill white -draw 'polygon 14,24 24,24 32,46 40,24 50,24 36,56 28,56' \
  -depth 8 -strip -define png:exclude-chunks=date,time "$out"
# The Windows shell's MAINICON from the same picture, in the sizes the system asks for.
convert "$out" -define icon:auto-resize=256,48,32,16 "${out%.png}.ico"
