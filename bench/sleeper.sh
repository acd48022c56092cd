#!/usr/bin/env bash
# A class's wall time with one student that hangs on every session, beside
# the same class without it: SIZE right C++ executables (built once, so
# that the runs are what is measured), then the same with one more student,
# a Python script that sleeps. Runs alternate which goes first; each run
# grades the class sandboxed where a sandbox can be made. Prints each run,
# the median and range of both times and of their difference, and that
# difference in wall limits of one run (the sleeper's sessions times the
# wall limit is what it would add, its sessions run one after another).
# Usage: bash bench/sleeper.sh [SIZE [RUNS]]   (default 40 and 4); TIME_LIMIT
# sets --time-limit (default 1: a wall limit of 3 * 1 + 1 = 4 s a run);
# CHECKER another checker to measure.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-40}
runs=${2:-4}
limit=${TIME_LIMIT:-1}
cmake -S . -B build-bench-class -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench-class --parallel 6 --target hashtable-check >/dev/null
checker=${CHECKER:-$PWD/build-bench-class/hashtable-check}
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/without"
c++ -std=c++17 -O2 -o "$work/right" tests/grading/class/alice/*.cpp
for i in $(seq 1 "$size"); do cp "$work/right" "$work/without/s$(printf %04d "$i")"; done
cp -r "$work/without" "$work/with"
printf 'import time\ntime.sleep(3600)\n' >"$work/with/sleeper.py"

sandbox=--sandbox
"$checker" --class "$work/without" --out "$work/results" -j "$jobs" --sandbox >/dev/null 2>&1 ||
    [ -s "$work/results/grades.csv" ] || sandbox=--no-sandbox
now() { date +%s.%N; }
grade() {  # grade CLASS: its wall time in seconds
    local start
    rm -rf "$work/results"
    start=$(now)
    "$checker" --class "$work/$1" --out "$work/results" -j "$jobs" --time-limit "$limit" \
        "$sandbox" >"$work/grades-$1" 2>/dev/null || true
    awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}
sessions=$(sed -n 's/^pass  //p' <("$checker" --no-sandbox "$work/right") | tr ',' '\n' | grep -c .)
wall=$(awk -v t="$limit" 'BEGIN { print 3 * t + 1 }')
echo "$size prebuilt executables, $sessions sessions each, -j $jobs, $sandbox, --time-limit $limit (wall limit $wall s a run), load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-4s %10s %13s\n' run without "with sleeper"
rows=()
for run in $(seq 1 "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        a=$(grade without)
        b=$(grade with)
    else
        b=$(grade with)
        a=$(grade without)
    fi
    rows+=("$a $b")
    printf '%-4s %9ss %12ss\n' "$run" "$a" "$b"
done
grep -q '^sleeper\.py .*time_limit' "$work/grades-with" ||
    echo "(the sleeper was not seen to hang: $(grep sleeper "$work/grades-with"))"
[ "$(grep -c "  $sessions/$sessions\$" "$work/grades-without")" -eq "$size" ] ||
    echo "(not every right student passed: $(tail -n 3 "$work/grades-without"))"
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${rows[@]}" | python3 -c '
import statistics, sys
wall, sessions = float(sys.argv[1]), int(sys.argv[2])
rows = [[float(x) for x in line.split()] for line in sys.stdin]
for name, values in (("without", [r[0] for r in rows]), ("with the sleeper", [r[1] for r in rows]),
                     ("difference", [r[1] - r[0] for r in rows])):
    values.sort()
    print("%s: median %.2f s, from %.2f to %.2f s" % (name, statistics.median(values), values[0], values[-1]))
extra = statistics.median(r[1] - r[0] for r in rows)
print("the sleeper adds %.1f wall limits (its %d sessions one after another: %d)" % (extra / wall, sessions, sessions))
' "$wall" "$sessions"
