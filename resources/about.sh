#!/usr/bin/env bash
# Makes about.bmp, the picture of the About box (an 8-bit Windows bitmap; the
# program draws its version into the lower right corner). Run once by hand;
# the build embeds the committed file.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 360x220 gradient:'#1d3b6e'-'#0a1530' \
  -fill '#f0b429' -draw "rectangle 24,128 336,131" \
  -font DejaVu-Sans-Bold -pointsize 44 -fill white -annotate +24+100 'Vendule' \
  -font DejaVu-Sans -pointsize 16 -fill '#c8d6f0' -annotate +26+156 'Viewer' \
  +dither -colors 64 -type Palette -compress None BMP3:about.bmp
