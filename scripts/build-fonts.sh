#!/usr/bin/env bash
# Rebuilds assets/fonts from the npm registry (@fontsource/quicksand and
# @fontsource/cairo) and the icons from the heroicons package.
#
# Cairo ships its Arabic and Latin glyphs as two files of the same family; loading
# both registers two "Cairo" fonts of which Qt uses one, so Arabic would fall back
# to another font. We strip the Latin code points out of the Arabic subset and
# merge what is left into the Latin one: one Cairo file per weight.
#
# Needs: npm, woff2 (woff2_decompress), fonttools (pyftsubset, pyftmerge).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm init -y >/dev/null
npm install --no-audit --no-fund heroicons@2 @fontsource/quicksand@5 @fontsource/cairo@5 >/dev/null
modules=$work/node_modules

icons="archive-box arrow-path banknotes cloud cloud-arrow-down envelope exclamation-triangle
lock-closed lock-open magnifying-glass minus minus-circle plus plus-circle printer shopping-bag
trash user-circle x-mark"
for icon in $icons; do
    cp "$modules/heroicons/24/outline/$icon.svg" "$root/assets/icons/heroicons/"
done
cp "$modules/heroicons/LICENSE" "$root/assets/icons/heroicons/LICENSE"

for weight in 400 600 700; do
    cp "$modules/@fontsource/quicksand/files/quicksand-latin-$weight-normal.woff2" q.woff2
    woff2_decompress q.woff2
    mv q.ttf "$root/assets/fonts/Quicksand-$weight.ttf"
done
cp "$modules/@fontsource/quicksand/LICENSE" "$root/assets/fonts/OFL-Quicksand.txt"

for weight in 400 700 800; do
    cp "$modules/@fontsource/cairo/files/cairo-arabic-$weight-normal.woff2" arabic.woff2
    cp "$modules/@fontsource/cairo/files/cairo-latin-$weight-normal.woff2" latin.woff2
    woff2_decompress arabic.woff2
    woff2_decompress latin.woff2
    python3 - <<'PY' > arabic-only.txt
from fontTools.ttLib import TTFont
arabic = set(TTFont("arabic.ttf").getBestCmap())
latin = set(TTFont("latin.ttf").getBestCmap())
print("\n".join("U+%04X" % c for c in sorted(arabic - latin)))
PY
    pyftsubset arabic.ttf --unicodes-file=arabic-only.txt --layout-features='*' \
        --notdef-outline --name-IDs='*' --name-languages='*' --output-file=arabic-only.ttf
    pyftmerge latin.ttf arabic-only.ttf --output-file="$root/assets/fonts/Cairo-$weight.ttf"
done
cp "$modules/@fontsource/cairo/LICENSE" "$root/assets/fonts/OFL-Cairo.txt"
echo "assets rebuilt"
