#!/usr/bin/env bash
# Draws assets/brand/logo-kavenori.png: a rounded "k" mark and the word "kavenori"
# in Quicksand Bold. Run from the repository root; needs ImageMagick.
set -euo pipefail
/usr/bin/convert -size 560x160 xc:none \
 -fill '#0B61AB' -draw 'roundrectangle 8,16 136,144 32,32' \
 -stroke white -strokewidth 15 -fill none \
 -draw "stroke-linecap round stroke-linejoin round line 50,50 50,110 polyline 96,50 62,80 98,110" \
 -stroke none -fill '#20C0F1' -draw 'circle 112,44 112,53' \
 -font assets/fonts/Quicksand-700.ttf -pointsize 92 -fill '#0B61AB' -annotate +158+110 'kavenori' \
 -trim +repage -bordercolor none -border 4 -depth 8 assets/brand/logo-kavenori.png

# The application's icon, the mark alone, at the usual sizes of the icon theme.
/usr/bin/convert -size 560x160 xc:none \
 -fill '#0B61AB' -draw 'roundrectangle 8,16 136,144 32,32' \
 -stroke white -strokewidth 15 -fill none \
 -draw "stroke-linecap round stroke-linejoin round line 50,50 50,110 polyline 96,50 62,80 98,110" \
 -stroke none -fill '#20C0F1' -draw 'circle 112,44 112,53' \
 -crop 129x129+8+16 +repage -depth 8 /tmp/kavenori-mark.png
for size in 16 24 32 48 64 128 256; do
    /usr/bin/convert /tmp/kavenori-mark.png -filter Lanczos -resize ${size}x${size} -depth 8 \
        -strip "packaging/icons/kavenori-pos-${size}.png"
done
rm /tmp/kavenori-mark.png
/usr/bin/convert packaging/icons/kavenori-pos-{16,32,48,256}.png packaging/windows/kavenori-pos.ico
