#!/usr/bin/env bash
# Resident memory of the register with a large cached catalogue loaded.
#   bench/register_memory.sh [BUILD_DIR] [PRODUCTS]     (defaults: build/release 100000)
# Seeds a throw-away data folder and keyring, starts the register offscreen,
# waits until its memory stops growing, and prints its steady resident memory
# (VmRSS) and its peak (VmHWM). A bare Qt widget process started the same way gives
# the fixed base every Qt program pays; what the register holds beyond it is printed
# against the catalogue's JSON and per product, the figures that grow with the shop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
products=${2:-100000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p -m700 "$XDG_RUNTIME_DIR"

# Waits until the process's resident memory has not grown for two seconds; prints VmHWM
# and VmRSS (kB), in that order.
settled_peak() {
    local pid=$1 last=0 steady=0 rss
    for _ in $(seq 1 240); do
        sleep 0.5
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        if [ "$rss" -le "$last" ]; then steady=$((steady + 1)); else steady=0; fi
        last=$rss
        [ "$steady" -ge 4 ] && break
    done
    awk '/VmRSS|VmHWM/ {printf "%s ", $2}' "/proc/$pid/status"
}
export -f settled_peak

dbus-run-session -- bash -c '
    set -euo pipefail
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    json=$("$1/bench/bench_seed_register" "$2")
    "$1/bin/kavenori-pos" & pid=$!
    read -r peak steady <<< "$(settled_peak $pid)"
    kill $pid; wait $pid 2>/dev/null || true
    "$1/bench/bench_bare_window" & bare=$!
    read -r bare_peak bare_steady <<< "$(settled_peak $bare)"
    kill $bare; wait $bare 2>/dev/null || true
    # What the register holds beyond the bare window (kB): against the JSON, per product.
    ratio() { awk -v m="$1" -v j="$json" "BEGIN { printf \"%.2f\", m * 1024 / j }"; }
    per_product() { awk -v m="$1" -v n="$2" "BEGIN { printf \"%.2f\", m / n }"; }
    echo "products:                          $2"
    echo "catalogue JSON:                    $((json / 1000000)) MB"
    echo "fixed base (bare Qt window):       $((bare_steady / 1024)) MB steady, $((bare_peak / 1024)) MB peak"
    echo "register steady resident memory:   $((steady / 1024)) MB: base + $(((steady - bare_steady) / 1024)) MB," \
        "$(ratio $((steady - bare_steady))) x the JSON, $(per_product $((steady - bare_steady)) "$2") kB per product"
    echo "register peak resident memory:     $((peak / 1024)) MB: base + $(((peak - bare_steady) / 1024)) MB," \
        "$(ratio $((peak - bare_steady))) x the JSON, $(per_product $((peak - bare_steady)) "$2") kB per product"
' bash "$build" "$products"
