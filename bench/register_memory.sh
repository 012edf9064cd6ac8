#!/usr/bin/env bash
# Peak resident memory of the register with a large cached catalogue loaded.
#   bench/register_memory.sh [BUILD_DIR] [PRODUCTS]     (defaults: build/release 100000)
# Seeds a throw-away data folder and keyring, starts the register offscreen,
# waits until its memory stops growing, and prints VmHWM beside the size of the
# catalogue's JSON and the memory of a bare Qt widget process for scale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
products=${2:-100000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p -m700 "$XDG_RUNTIME_DIR"

# Waits until the process's resident memory has not grown for two seconds; prints VmHWM (kB).
settled_peak() {
    local pid=$1 last=0 steady=0 rss
    for _ in $(seq 1 240); do
        sleep 0.5
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        if [ "$rss" -le "$last" ]; then steady=$((steady + 1)); else steady=0; fi
        last=$rss
        [ "$steady" -ge 4 ] && break
    done
    awk '/VmHWM/ {print $2}' "/proc/$pid/status"
}
export -f settled_peak

dbus-run-session -- bash -c '
    set -euo pipefail
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$1/bench/bench_seed_register" "$XDG_DATA_HOME/kavenori-pos" "$2"
    size=$(stat -c %s "$XDG_DATA_HOME/kavenori-pos/preferences.sqlite")
    "$1/bin/kavenori-pos" & pid=$!
    peak=$(settled_peak $pid)
    kill $pid; wait $pid 2>/dev/null || true
    "$1/bench/bench_bare_window" & bare=$!
    bare_peak=$(settled_peak $bare)
    kill $bare; wait $bare 2>/dev/null || true
    echo "products:                        $2"
    echo "preferences file:                $((size / 1000000)) MB"
    echo "register peak resident memory:   $((peak / 1024)) MB"
    echo "bare Qt window peak (baseline):  $((bare_peak / 1024)) MB"
' bash "$build" "$products"
