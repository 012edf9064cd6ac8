#!/usr/bin/env bash
# The median, quartiles and extremes of the numbers on standard input, on one line
# (for the start-up benches' rounds).
sort -g | awk '{ v[NR] = $1 } END {
    printf "median %s (quartiles %s-%s, range %s-%s)",
        v[int((NR + 1) / 2)], v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)], v[1], v[NR] }'
