#!/usr/bin/env bash
# One whole check of a program with one mistake, shrinking included, as a
# student runs it: the checker's wall time from start to report. Three
# programs, run in turn in each round so that the machine's load falls on
# all alike: the checker tests' stand-in student in C++ with a classic
# mistake (a hint) and with one no model knows (a statement), and the
# tests' Python solution with its load factor written with two decimals.
# Builds the checker in Release; prints per program the fastest, middle and
# slowest of RUNS runs, and the report's last line.
# CHECKER=PATH times another build of the checker instead (an older one, to
# compare), in the same rounds as this tree's when OTHER=1 is given too.
# Usage: bash bench/one_check.sh [RUNS] [CHECKER OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --parallel 4 --target hashtable-check >/dev/null
checkers=(build-bench/hashtable-check)
[ -n "${CHECKER:-}" ] && checkers=("$CHECKER")
[ -n "${CHECKER:-}" ] && [ "${OTHER:-}" = 1 ] && checkers=(build-bench/hashtable-check "$CHECKER")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -O2 -std=c++17 -o "$work/student" tests/checker/student.cpp
sed 's/return "%g" % quotient/return "%.2f" % quotient/' tests/checker/solution.py >"$work/mine.py"
chmod +x "$work/mine.py"
grep -q '"%.2f" % quotient' "$work/mine.py"

programs=(cpp_hint cpp_statement python_hint)
commands=("$work/student signed-remainder" "$work/student debug-line" "$work/mine.py")
names=()
declare -A times
for _ in $(seq "$runs"); do
    k=0
    for c in "${!checkers[@]}"; do
        for p in "${!programs[@]}"; do
            names[$k]="${programs[$p]}"
            [ "$c" = 0 ] || names[$k]="${programs[$p]} (other)"
            start=$(date +%s.%N)
            # shellcheck disable=SC2086
            "${checkers[$c]}" "$@" ${commands[$p]} >"$work/out.$k" 2>&1 || true
            end=$(date +%s.%N)
            times[$k]+="$(awk "BEGIN { print $end - $start }") "
            k=$((k + 1))
        done
    done
done
printf '%-22s %8s %8s %8s  %s\n' program fastest middle slowest result
for k in "${!names[@]}"; do
    sorted=($(printf '%s\n' ${times[$k]} | sort -n))
    printf '%-22s %8.2f %8.2f %8.2f  %s\n' "${names[$k]}" "${sorted[0]}" \
        "${sorted[$((runs / 2))]}" "${sorted[$((runs - 1))]}" "$(tail -n 1 "$work/out.$k")"
done
