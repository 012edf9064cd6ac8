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
# The shop owner's admin, drawn by its browser test (Debian's headless Chromium) as it goes.
cmake --build "$root/build/$preset" --target kavenori-backoffice kavenori-pos-cli
"$root/tests/support/with-keyring.sh" /usr/bin/python3 "$root/tests/admin/admin_in_a_browser.py" \
    "$root/build/$preset/bin/kavenori-backoffice" "$root/build/$preset/bin/kavenori-pos-cli" \
    "$root/docs/screenshots"
