#!/usr/bin/env bash
# Grades a generated class of 60 submissions with --class and compares it, in
# the same run, with a floor made of the same work done plainly: the same
# compiles in parallel with xargs -P, then every program fed every session's
# input through a pipe, also in parallel. Runs alternate which goes first;
# the class is graded with and without the sandbox (where one can be made).
# Usage: bash bench/class.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cmake -S . -B build-bench-class -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench-class --parallel --target hashtable-check hashtable >/dev/null
checker=$PWD/build-bench-class/hashtable-check
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The class: the right C++ folder and mistaken variants of it, right C and
# Python files, one that does not compile.
fixtures=tests/grading/class
class="$work/class"
mkdir "$class"
variant() {  # variant NAME SED-SCRIPT FILE: the C++ folder with FILE edited
    cp -r "$fixtures/alice" "$class/$1"
    sed -i "$2" "$class/$1/$3"
}
for i in $(seq -w 1 60); do
    case $((10#$i % 10)) in
        1) variant "s$i" 's/slobe/slope/' table.cpp ;;
        2) variant "s$i" 's/std::cout << keys\[i\] << ", ";/std::cout << keys[i] << (i + 1 < M ? ", " : "");/' table.cpp ;;
        3) variant "s$i" 's/<< bucketsUsed \//<< std::fixed << bucketsUsed \//' main.cpp ;;
        4) variant "s$i" 's/target = (bucketId + probeLinear/target = (target + probeLinear/' main.cpp ;;
        5) cp "$fixtures/bruno.c" "$class/s$i.c" ;;
        *) cp -r "$fixtures/alice" "$class/s$i" ;;
    esac
done
cp "$fixtures/chen.py" "$class/s58.py" && rm -rf "$class/s58"
cp "$fixtures/chen.py" "$class/s59.py" && rm -rf "$class/s59"
cp "$fixtures/dana.cpp" "$class/s60.cpp" && rm -rf "$class/s60"
[ "$(ls "$class" | wc -l)" -eq 60 ]

# The sessions' inputs, for the floor.
mkdir "$work/inputs"
sessions=$("$checker" --no-sandbox build-bench-class/hashtable | sed -n 's/^pass  //p')
for session in $sessions; do "$checker" --input-of "$session" >"$work/inputs/$session"; done

now() { date +%s.%N; }
floor() {
    rm -rf "$work/programs" && mkdir "$work/programs"
    # The same compiles, plainly.
    ls "$class" | xargs -P "$jobs" -I{} sh -c '
        in=$1/$2 out=$3/$2
        case $2 in
            *.py) cp "$in" "$out" ;;
            *.c) cc -O2 -o "$out" "$in" ;;
            *.cpp) c++ -std=c++17 -O2 -o "$out" "$in" ;;
            *) c++ -std=c++17 -O2 -o "$out" "$in"/*.cpp ;;
        esac 2>/dev/null' sh "$class" {} "$work/programs" || true
    # Every program fed every session's input through a pipe.
    for program in "$work"/programs/*; do
        for session in $sessions; do echo "$program $work/inputs/$session"; done
    done | xargs -P "$jobs" -n 2 sh -c '
        case $0 in
            *.py) cat "$1" | python3 "$0" ;;
            *) cat "$1" | "$0" ;;
        esac >/dev/null 2>&1' || true
}
grade() {  # grade OPTIONS...
    rm -rf "$work/results"
    "$checker" --class "$class" --out "$work/results" -j "$jobs" "$@" >"$work/grades"
}
timed() {  # timed COMMAND...: its wall time in seconds
    local start
    start=$(now)
    "$@"
    awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

sandboxed=yes
grade --sandbox 2>/dev/null || sandboxed=no
echo "60 submissions, $(echo "$sessions" | wc -w) sessions each, -j $jobs, $(nproc) processors"
grep 'students graded' "$work/grades"
printf '%-4s %9s %9s %6s %12s %6s\n' run floor class ratio "class+sandbox" ratio
results=()
for run in $(seq 1 "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        f=$(timed floor)
        c=$(timed grade --no-sandbox)
        s=$([ "$sandboxed" = yes ] && timed grade --sandbox || echo 0)
    else
        s=$([ "$sandboxed" = yes ] && timed grade --sandbox || echo 0)
        c=$(timed grade --no-sandbox)
        f=$(timed floor)
    fi
    results+=("$f $c $s")
    printf '%-4s %8.2fs %8.2fs %6s %12.2fs %6s\n' "$run" "$f" "$c" "$(ratio "$c" "$f")" "$s" \
        "$(ratio "$s" "$f")"
done
printf '%s\n' "${results[@]}" | python3 -c '
import statistics, sys
rows = [[float(x) for x in line.split()] for line in sys.stdin]
for name, k in (("class", 1), ("class+sandbox", 2)):
    ratios = sorted(row[k] / row[0] for row in rows if row[k] > 0)
    if ratios:
        print("ratio %s/floor: median %.2f, from %.2f to %.2f" % (name, statistics.median(ratios), ratios[0], ratios[-1]))
'
