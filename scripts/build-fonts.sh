#!/usr/bin/env bash
# Rebuilds assets/fonts from the npm registry (@fontsource/quicksand and
# @fontsource/cairo) and the icons from the heroicons package.
#
# Cairo ships its Arabic and Latin glyphs as two files of the same family; loading
# both registers two "Cairo" fonts of which Qt uses one, so Arabic would fall back
# to another font. We strip the Latin code points out of the Arabic subset and
# merge what is left into the Latin one: one Cairo file per weight.
#
# Cairo has no U+202F NARROW NO-BREAK SPACE, the group separator of French
# amounts ("1 200 DA"): without it, Qt draws that character in a font of the
# machine's, which a French receipt then embeds, and the same receipt differs from
# one machine to another. The receipt's font lists, after Cairo, a font of our own
# that holds that one character, "Kavenori Narrow Space": blank, a fifth of an em
# wide (a thin space, as wide as the glyph Qt fell back to), with Quicksand's
# ascent and descent, inside Cairo's, so that no line it is drawn in grows. Cairo
# itself is left as shipped: given the glyph, the screen (Quicksand, then Cairo)
# would draw French amounts in Cairo's much taller lines.
#
# Needs (Debian packages): npm, woff2 (woff2_decompress), fonttools (pyftsubset,
# pyftmerge and the Python modules they run with).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The Python that runs fonttools' commands, which has its modules.
python=$(sed -n '1s/^#!//p' "$(command -v pyftsubset)")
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
    "$python" - <<'PY' > arabic-only.txt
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

"$python" - "$root/assets/fonts/KavenoriNarrowSpace.ttf" <<'PY'
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
em, ascent, descent = 1000, 1000, -250
glyphs = [".notdef", "uni202F"]
builder = FontBuilder(em, isTTF=True)
builder.setupGlyphOrder(glyphs)
builder.setupCharacterMap({0x202F: "uni202F"})
builder.setupGlyf({name: TTGlyphPen(None).glyph() for name in glyphs})
builder.setupHorizontalMetrics({".notdef": (em // 2, 0), "uni202F": (em // 5, 0)})
builder.setupHorizontalHeader(ascent=ascent, descent=descent)
builder.setupNameTable({
    "familyName": "Kavenori Narrow Space",
    "styleName": "Regular",
    "uniqueFontIdentifier": "KavenoriNarrowSpace-Regular",
    "fullName": "Kavenori Narrow Space",
    "psName": "KavenoriNarrowSpace-Regular",
})
builder.setupOS2(sTypoAscender=ascent, sTypoDescender=descent, sTypoLineGap=0,
                 usWinAscent=ascent, usWinDescent=-descent, fsSelection=0x40 | 0x80,
                 version=4, fsType=0)
builder.setupPost()
builder.save(sys.argv[1])
PY
echo "assets rebuilt"
