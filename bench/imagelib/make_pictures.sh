#!/bin/sh
# Writes the pictures the image library benchmarks decode into the folder $1,
# all made by other tools from two sources: a photo (an ImageMagick plasma
# fractal, softened) and a flat-colour screenshot (ImageMagick shapes).
#   png/<source>_<kind>[_i].png  every colour type and bit depth, plain and
#       Adam7: grey, grey+alpha, truecolour, RGBA by ImageMagick; palettes of
#       1, 2, 4 and 8 bits, with and without tRNS, by Pillow (plain) and by
#       netpbm's pnmtopng (Adam7).
#   jpeg/<size>_<kind>.jpg  cjpeg at 400x300, 1000x700 and 3000x2000:
#       4:2:0, 4:4:4, progressive, greyscale.
#   hollow/8192x8192.jpg  a cjpeg file of 8192x8192 cut right after its scan
#       header: it claims the largest picture and holds no scan data.
#   gif/  gifsicle: a photo, an interlaced photo, a flat button, and an
#       optimised animation (frames covering part of the screen, transparency).
# Needs ImageMagick (convert), Pillow (python3-pil), netpbm, cjpeg, gifsicle.
set -e
out=$1
mkdir -p "$out/png" "$out/jpeg" "$out/hollow" "$out/gif"
cd "$out"
convert -size 1000x700 -seed 3 plasma:fractal -blur 0x0.7 photo.ppm
convert -size 1000x700 xc:'#f0f0f0' -fill '#3060c0' -draw 'rectangle 0,0 999,40' \
  -fill white -draw 'rectangle 50,80 950,650' -fill '#c03030' -draw 'circle 500,360 500,460' \
  -fill '#208040' -draw 'rectangle 80,560 300,620' -fill black -draw 'line 60,100 940,100' \
  -draw 'line 60,140 700,140' -draw 'line 60,180 820,180' screen.ppm

for src in photo screen; do
  for il in None PNG; do
    s=""; [ $il = PNG ] && s=_i
    im() { convert $src.ppm -interlace $il "$@"; }
    alpha="( -size 1000x700 gradient:white-gray30 ) -alpha off -compose CopyOpacity -composite"
    if [ $src = photo ]; then mono="-dither FloydSteinberg -monochrome"; else mono="-threshold 50%"; fi
    im -colorspace gray $mono -define png:color-type=0 -define png:bit-depth=1 png/${src}_grey1$s.png
    im -colorspace gray -posterize 4 -define png:color-type=0 -define png:bit-depth=2 png/${src}_grey2$s.png
    im -colorspace gray -posterize 16 -define png:color-type=0 -define png:bit-depth=4 png/${src}_grey4$s.png
    im -colorspace gray -define png:color-type=0 -define png:bit-depth=8 png/${src}_grey8$s.png
    im -colorspace gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 png/${src}_grey16$s.png
    im -colorspace gray $alpha -define png:color-type=4 -define png:bit-depth=8 png/${src}_greyalpha8$s.png
    im -colorspace gray $alpha -depth 16 -define png:color-type=4 -define png:bit-depth=16 png/${src}_greyalpha16$s.png
    im -define png:color-type=2 -define png:bit-depth=8 png/${src}_rgb8$s.png
    im -depth 16 -define png:color-type=2 -define png:bit-depth=16 png/${src}_rgb16$s.png
    im $alpha -define png:color-type=6 -define png:bit-depth=8 png/${src}_rgba8$s.png
    im $alpha -depth 16 -define png:color-type=6 -define png:bit-depth=16 png/${src}_rgba16$s.png
  done
  /usr/bin/python3 - "$src" <<'PY'
import sys
from PIL import Image
src = sys.argv[1]
im = Image.open(src + ".ppm")
for bits in (1, 2, 4, 8):
    q = im.quantize(colors=1 << bits)
    q.save("png/%s_palette%d.png" % (src, bits), bits=bits)
    q.save("png/%s_palette%dtrns.png" % (src, bits), bits=bits, transparency=0)
    r, g, b = q.getpalette()[0:3]
    open("png/%s_palette%dtrns.colour" % (src, bits), "w").write("rgb:%02x/%02x/%02x" % (r, g, b))
PY
  for bits in 1 2 4 8; do
    pngtopnm png/${src}_palette$bits.png | pnmtopng -interlace > png/${src}_palette${bits}_i.png
    pngtopnm png/${src}_palette${bits}trns.png |
      pnmtopng -interlace -transparent "=$(cat png/${src}_palette${bits}trns.colour)" > png/${src}_palette${bits}trns_i.png
    rm png/${src}_palette${bits}trns.colour
  done
done

for size in 400x300 1000x700 3000x2000; do
  convert -size $size -seed 5 plasma:fractal -blur 0x0.7 jpeg/$size.ppm
  cjpeg -quality 85 jpeg/$size.ppm > jpeg/${size}_420.jpg
  cjpeg -quality 85 -sample 1x1 jpeg/$size.ppm > jpeg/${size}_444.jpg
  cjpeg -quality 85 -progressive jpeg/$size.ppm > jpeg/${size}_progressive.jpg
  cjpeg -quality 85 -grayscale jpeg/$size.ppm > jpeg/${size}_grey.jpg
  rm jpeg/$size.ppm
done

ppmmake '#6080a0' 8192 8192 | cjpeg -quality 85 > hollow/whole.jpg
/usr/bin/python3 - hollow/whole.jpg hollow/8192x8192.jpg <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = 2
while data[at + 1] != 0xDA:  # the segments up to the first scan header
    at += 2 + (data[at + 2] << 8 | data[at + 3])
at += 2 + (data[at + 2] << 8 | data[at + 3])
open(sys.argv[2], "wb").write(data[:at])
PY
rm hollow/whole.jpg

convert photo.ppm -resize 400x280 gif/photo.ppm
convert gif/photo.ppm -colors 256 gif/photo.gif
gifsicle --interlace gif/photo.gif > gif/photo_interlaced.gif
convert -size 120x40 xc:'#3060c0' -fill white -draw 'rectangle 10,10 110,30' -fill '#c03030' \
  -draw 'circle 20,20 20,26' gif/button.gif
frames=""
for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
  x=$((i * 25))
  convert gif/photo.ppm -fill '#ffd020' -draw "circle $((x + 40)),140 $((x + 40)),170" -colors 128 gif/frame$i.gif
  frames="$frames gif/frame$i.gif"
done
gifsicle --delay 10 --loop -O3 --colors 256 $frames > gif/animation.gif
rm gif/frame*.gif gif/photo.ppm
rm photo.ppm screen.ppm
