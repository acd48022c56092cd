#!/usr/bin/env bash
# The battery's time on a program with each classic mistake, against a right
# program: what explaining the failures costs. The programs are the checker
# tests' stand-in student, one mistake per mode. Builds the checker in
# Release; prints per mode the fastest, middle and slowest of RUNS runs and
# the middle one against the right program's. The search for the smallest
# input is left out (--no-shrink): it has bounds of its own.
# Usage: bash bench/hints.sh [RUNS] [--long]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
long=()
[ "${2:-}" = --long ] && long=(--long)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --parallel --target hashtable-check >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -O2 -std=c++17 -o "$work/student" tests/checker/student.cpp

modes=(right signed-remainder unsigned-bytes fold-no-shift fold-big-endian words-lowercased
    probe-from-previous probe-step-one probe-wrap-below-m probe-bound-early probe-bound-late
    no-probe-bound examines-last-probe collisions-from-zero collision-line-each-probe
    abort-on-stderr counts-refused-word duplicate-skipped size-whole-line key-whole-line
    keys-by-pointer listing-skips-free listing-one-short listing-one-long no-last-separator
    separator-tab separator-comma separator-space table-only-at-end double-load-factor
    integer-load-factor fixed-load-factor scientific-load-factor ten-digit-load-factor
    load-factor-before-insert load-factor-distinct slope crlf newline-after-prompt
    prompt-on-stderr missing-line-end debug-line)
printf '%-28s %8s %8s %8s %7s  %s\n' mode fastest middle slowest ratio result
right=""
for mode in "${modes[@]}"; do
    times=()
    for _ in $(seq "$runs"); do
        start=$(date +%s.%N)
        build-bench/hashtable-check --no-shrink "${long[@]}" "$work/student" "$mode" >"$work/out" 2>&1 || true
        end=$(date +%s.%N)
        times+=("$(awk "BEGIN { print $end - $start }")")
    done
    sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    middle=${sorted[$((runs / 2))]}
    [ -n "$right" ] || right=$middle
    printf '%-28s %8.2f %8.2f %8.2f %7.2f  %s\n' "$mode" "${sorted[0]}" "$middle" \
        "${sorted[$((runs - 1))]}" "$(awk "BEGIN { print $middle / $right }")" "$(tail -n 1 "$work/out")"
done
