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
