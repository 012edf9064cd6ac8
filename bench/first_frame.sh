#!/usr/bin/env bash
# Start to first frame of the register with a large cached catalogue, against a
# bare Qt window started the same way (offscreen, same machine).
#   bench/first_frame.sh [BUILD_DIR] [PRODUCTS] [ROUNDS] [OTHER_BUILD_DIR]
#   (defaults: build/release 100000 21)
# Each round starts the register, then the bare window (then the other build's
# register, when one is given), the order turning by one each round, so that no
# program always comes after the same one. A shared machine's load changes from
# second to second: the figure that holds is the ratio within a round, whose
# median and quartiles are printed beside each program's own times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
products=${2:-100000}
rounds=${3:-21}
other=${4:+$(cd "$4" && pwd)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export KAVENORI_QUIT_AFTER_FIRST_FRAME=1
mkdir -p -m700 "$XDG_RUNTIME_DIR"
export SPREAD=$root/bench/spread.sh

dbus-run-session -- bash -c '
    set -euo pipefail
    build=$1 products=$2 rounds=$3 other=$4
    # Milliseconds from launch to the "first frame" line (not to the process end,
    # which is waited for before the next start).
    once() {
        local start
        start=$(date +%s%N)
        "$@" | { grep -m1 -q "first frame"; date +%s%N > "$HOME/frame"; cat >/dev/null; }
        echo $((($(cat "$HOME/frame") - start) / 1000000))
    }
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$build/bench/bench_seed_register" "$products" >/dev/null
    programs=("$build/bin/kavenori-pos" "$build/bench/bench_bare_window")
    [ -n "$other" ] && programs+=("$other/bin/kavenori-pos")
    count=${#programs[@]}
    for round in $(seq 0 $((rounds - 1))); do
        for step in $(seq 0 $((count - 1))); do
            index=$(((round + step) % count))
            echo "$round $index $(once "${programs[$index]}")" >> "$HOME/times"
        done
    done
    # One line per round: the register, the bare window, the other register.
    awk "{ t[\$1, \$2] = \$3 } END { for (r = 0; r < $rounds; ++r) {
            line = t[r, 0] \" \" t[r, 1]; if ($count > 2) line = line \" \" t[r, 2]; print line } }" \
        "$HOME/times" > "$HOME/rounds"
    echo "cached products: $products, $rounds rounds taken in turns"
    echo "register start to first frame (ms):     $(cut -d" " -f1 "$HOME/rounds" | "$SPREAD")"
    echo "bare Qt window start to frame (ms):     $(cut -d" " -f2 "$HOME/rounds" | "$SPREAD")"
    echo "ratio register / bare, per round:       $(awk "{ printf \"%.3f\n\", \$1 / \$2 }" "$HOME/rounds" | "$SPREAD")"
    if [ "$count" -gt 2 ]; then
        echo "other register start to frame (ms):     $(cut -d" " -f3 "$HOME/rounds" | "$SPREAD")"
        echo "ratio other / bare, per round:          $(awk "{ printf \"%.3f\n\", \$3 / \$2 }" "$HOME/rounds" | "$SPREAD")"
        echo "ratio register / other, per round:      $(awk "{ printf \"%.3f\n\", \$1 / \$3 }" "$HOME/rounds" | "$SPREAD")"
    fi
' bash "$build" "$products" "$rounds" "$other" 2>&1 | grep -v -e 'fd limit' -e 'propagateSizeHints'
