#!/usr/bin/env bash
# Start to first frame of the register with a large cached catalogue, against a
# bare Qt window started the same way (offscreen, same machine), the two taken in
# turns (register, bare, register, bare...) so that neither finds the machine in a
# state the other left.
#   bench/first_frame.sh [BUILD_DIR] [PRODUCTS] [RUNS]   (defaults: build/release 100000 9)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
products=${2:-100000}
runs=${3:-9}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export KAVENORI_QUIT_AFTER_FIRST_FRAME=1
mkdir -p -m700 "$XDG_RUNTIME_DIR"

dbus-run-session -- bash -c '
    set -euo pipefail
    # Milliseconds from launch to the "first frame" line (not to the process end).
    once() {
        local start end
        start=$(date +%s%N)
        "$@" | { grep -m1 -q "first frame"; date +%s%N > "$HOME/frame"; cat >/dev/null; }
        end=$(cat "$HOME/frame")
        echo $(((end - start) / 1000000))
    }
    median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$1/bench/bench_seed_register" "$XDG_DATA_HOME/kavenori-pos" "$2"
    : > "$HOME/register" && : > "$HOME/bare"
    for _ in $(seq 1 "$runs"); do
        once "$1/bin/kavenori-pos" >> "$HOME/register"
        once "$1/bench/bench_bare_window" >> "$HOME/bare"
    done
    register=$(median < "$HOME/register")
    bare=$(median < "$HOME/bare")
    echo "cached products:                  $2"
    echo "register start to first frame:    $register ms (median of $runs, taken in turns)"
    echo "bare Qt window start to frame:    $bare ms"
    awk -v r="$register" -v b="$bare" "BEGIN { printf \"ratio:                            %.2f\n\", r / b }"
' bash "$build" "$products" 2>&1 | grep -v 'fd limit'
