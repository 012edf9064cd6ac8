#!/usr/bin/env bash
# Regenerates docs/screenshots from the current build (offscreen, no display needed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${PRESET:-dev}
cmake --build "$root/build/$preset" --target kavenori-screenshots
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$root/build/$preset/tools/kavenori-screenshots" "$root/docs/screenshots"
# The receipts as pictures of their PDF pages (poppler-utils).
for pdf in "$root"/docs/screenshots/receipt-*.pdf; do
    pdftoppm -png -r 200 -singlefile "$pdf" "${pdf%.pdf}"
    rm "$pdf"
done
