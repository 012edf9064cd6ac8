#!/usr/bin/env bash
# Regenerates docs/screenshots from the current build (offscreen, no display needed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${PRESET:-dev}
cmake --build "$root/build/$preset" --target kavenori-screenshots
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$root/build/$preset/tools/kavenori-screenshots" "$root/docs/screenshots"
