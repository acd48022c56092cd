#!/usr/bin/env bash
# A term of grading, timed: a generated class of 60 submissions graded a
# first time, then again unchanged, then after three late submissions, then
# with --only two students; each step over RUNS runs (default 3), each run
# in a result folder of its own. Prints the median and the range of each.
# Usage: bash bench/term.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
cmake -S . -B build-bench-class -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench-class --parallel --target hashtable-check >/dev/null
checker=$PWD/build-bench-class/hashtable-check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The class: C++ folders, C and Python files, one that does not compile.
fixtures=tests/grading/class
mkdir "$work/class"
for i in $(seq -w 1 60); do
    case $((10#$i % 6)) in
        1) cp "$fixtures/bruno.c" "$work/class/s$i.c" ;;
        2) cp "$fixtures/chen.py" "$work/class/s$i.py" ;;
        3) cp "$fixtures/emil.cpp" "$work/class/s$i.cpp" ;;
        *) cp -r "$fixtures/alice" "$work/class/s$i" ;;
    esac
done
cp "$fixtures/dana.cpp" "$work/class/s60.cpp" && rm -rf "$work/class/s60"

now() { date +%s.%N; }
times=()
step() {  # step NAME RESULT COMMAND...: one timed step, its seconds kept
    local start
    start=$(now)
    "${@:3}" >/dev/null
    times+=("$1 $(echo "$(now) - $start" | bc)")
}
for run in $(seq "$runs"); do
    out="$work/results-$run"
    grade() { "$checker" --class "$work/class" --out "$out" "$@"; }
    rm -f "$work"/class/late*
    step first "$out" grade
    step unchanged "$out" grade
    for k in 1 2 3; do cp "$fixtures/bruno.c" "$work/class/late$k.c"; done
    step late "$out" grade
    step only "$out" grade --only s10 s16
done
printf '%s\n' "${times[@]}" | python3 -c '
import sys, statistics
steps = {}
for line in sys.stdin:
    name, seconds = line.split()
    steps.setdefault(name, []).append(float(seconds))
for name in ("first", "unchanged", "late", "only"):
    t = steps[name]
    print(f"{name:10} median {statistics.median(t):6.2f} s  range {min(t):.2f} to {max(t):.2f} s  ({len(t)} runs)")
'
