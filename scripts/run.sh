#!/usr/bin/env bash
# Installs what is missing, builds, and starts the register in a window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target kavenori-pos
exec build/dev/src/kavenori-pos
