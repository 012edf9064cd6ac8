#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh build
# What only the programs and the tests need installs while the code compiles.
mkdir -p build
scripts/install-deps.sh rest >build/install-rest.log 2>&1 &
installing=$!
trap 'wait $installing 2>/dev/null || true' EXIT
cmake --preset ci >/dev/null
cmake --build --preset ci
if ! wait $installing; then
    cat build/install-rest.log >&2
    exit 1
fi
ctest --preset ci
