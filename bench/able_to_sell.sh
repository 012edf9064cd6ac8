#!/usr/bin/env bash
# From the register's first frame to the moment it can sell, with a large cached
# catalogue: the lock view takes the cashier's offline PIN and a scan of the last
# product's barcode finds it (the catalogue kept from the last session read and
# indexed behind the open screen).
#   bench/able_to_sell.sh [BUILD_DIR] [PRODUCTS] [ROUNDS]   (defaults: build/release 100000 7)
# Each round starts the register offscreen with the probe on; the register measures
# the time itself from its first frame, and this prints the spread over the rounds,
# beside the start to the first frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
products=${2:-100000}
rounds=${3:-7}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
# The generated catalogue's last barcode.
export KAVENORI_QUIT_WHEN_ABLE_TO_SELL=613$(printf '%010d' $((products - 1)))
mkdir -p -m700 "$XDG_RUNTIME_DIR"
export SPREAD=$root/bench/spread.sh

dbus-run-session -- bash -c '
    set -euo pipefail
    build=$1 products=$2 rounds=$3
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$build/bench/bench_seed_register" "$products" >/dev/null
    for _ in $(seq 1 "$rounds"); do
        start=$(date +%s%N)
        "$build/bin/kavenori-pos" | while read -r line; do
            case $line in
            "first frame") echo $((($(date +%s%N) - start) / 1000000)) >> "$HOME/frames" ;;
            "able to sell "*) set -- $line; echo "$4" >> "$HOME/able" ;;
            esac
        done
    done
    [ "$(wc -l < "$HOME/able")" -eq "$rounds" ] || { echo "a round never could sell" >&2; exit 1; }
    echo "cached products: $products, $rounds rounds"
    echo "start to first frame (ms):              $("$SPREAD" < "$HOME/frames")"
    echo "first frame to able to sell (ms):       $("$SPREAD" < "$HOME/able")"
' bash "$build" "$products" "$rounds" 2>&1 | grep -v -e "fd limit" -e propagateSizeHints
