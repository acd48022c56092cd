#!/usr/bin/env bash
# Grades a generated class of SIZE C++ submissions with --class and compares
# it, in the same run, with a floor made of the same work done plainly: the
# same compiles in parallel with xargs -P, then every program fed every
# session's input through a pipe, also in parallel. Runs alternate which goes
# first; the class is graded with and without the sandbox (where one can be
# made). With --prebuilt the class is SIZE executables, built once before
# the runs, and the floor only the piped runs: the sessions alone.
# Prints each run, the median and range of both ratios, and the checker's
# peak resident memory (its own VmHWM, read while it runs).
# Usage: bash bench/class.sh [--prebuilt] [SIZE [RUNS]]   (default 60 and 5; RUNS=N also);
# CHECKER_OPTIONS are given to the checker as well (--timings: its breakdown).
set -euo pipefail
cd "$(dirname "$0")/.."
prebuilt=no
if [ "${1:-}" = --prebuilt ]; then prebuilt=yes && shift; fi
size=${1:-60}
runs=${2:-${RUNS:-5}}
cmake -S . -B build-bench-class -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench-class --parallel 6 --target hashtable-check hashtable >/dev/null
checker=${CHECKER:-$PWD/build-bench-class/hashtable-check}
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The class: the right C++ folder and mistaken variants of it, a one-file
# solution without the last separator, one that does not compile.
fixtures=tests/grading/class
class="$work/class"
mkdir "$class" "$work/kinds"
variant() {  # variant NAME SED-SCRIPT FILE: the C++ folder with FILE edited
    cp -r "$fixtures/alice" "$work/kinds/$1"
    sed -i "$2" "$work/kinds/$1/$3"
}
cp -r "$fixtures/alice" "$work/kinds/right"
variant slope 's/slobe/slope/' table.cpp
variant listing 's/std::cout << keys\[i\] << ", ";/std::cout << keys[i] << (i + 1 < M ? ", " : "");/' table.cpp
variant fixed 's/<< bucketsUsed \//<< std::fixed << bucketsUsed \//' main.cpp
variant chain 's/target = (bucketId + probeLinear/target = (target + probeLinear/' main.cpp
cp "$fixtures/emil.cpp" "$work/kinds/separator.cpp"
cp "$fixtures/dana.cpp" "$work/kinds/broken.cpp"
kindOf() {  # kindOf I: which of the kinds student I is
    case $(($1 % 20)) in
        1 | 11) echo slope ;; 2 | 12) echo listing ;; 3 | 13) echo fixed ;; 4 | 14) echo chain ;;
        5 | 15) echo separator.cpp ;; 0) echo broken.cpp ;; *) echo right ;;
    esac
}
if [ "$prebuilt" = yes ]; then
    for kind in slope listing fixed chain right; do
        c++ -std=c++17 -O2 -o "$work/kinds/$kind.bin" "$work/kinds/$kind"/*.cpp
    done
    c++ -std=c++17 -O2 -o "$work/kinds/separator.bin" "$work/kinds/separator.cpp"
    for i in $(seq 1 "$size"); do
        kind=$(kindOf "$i")
        [ "$kind" = broken.cpp ] && kind=right
        cp "$work/kinds/${kind%.cpp}.bin" "$class/s$(printf %04d "$i")"
    done
else
    for i in $(seq 1 "$size"); do
        kind=$(kindOf "$i")
        case $kind in
            *.cpp) cp "$work/kinds/$kind" "$class/s$(printf %04d "$i").cpp" ;;
            *) cp -r "$work/kinds/$kind" "$class/s$(printf %04d "$i")" ;;
        esac
    done
fi
[ "$(ls "$class" | wc -l)" -eq "$size" ]

# The sessions' inputs, for the floor.
mkdir "$work/inputs"
sessions=$("$checker" --no-sandbox build-bench-class/hashtable | sed -n 's/^pass  //p' | tr ',' '\n' | tr -d ' ')
for session in $sessions; do "$checker" --input-of "$session" >"$work/inputs/$session"; done

now() { date +%s.%N; }
compiles() {  # the same compiles, plainly
    rm -rf "$work/programs" && mkdir "$work/programs"
    ls "$class" | xargs -P "$jobs" -I{} sh -c '
        in=$1/$2 out=$3/$2
        case $2 in
            *.cpp) c++ -std=c++17 -O2 -o "$out" "$in" ;;
            *) c++ -std=c++17 -O2 -o "$out" "$in"/*.cpp ;;
        esac 2>/dev/null' sh "$class" {} "$work/programs" || true
}
floor() {
    local programs=$class
    if [ "$prebuilt" = no ]; then compiles && programs=$work/programs; fi
    # Every program fed every session's input through a pipe.
    for program in "$programs"/*; do
        for session in $sessions; do echo "$program $work/inputs/$session"; done
    done | xargs -P "$jobs" -n 2 sh -c 'cat "$1" | "$0" >/dev/null 2>&1' || true
}
grade() {  # grade OPTIONS...: the class graded, the checker's VmHWM in kB kept
    rm -rf "$work/results"
    "$checker" --class "$class" --out "$work/results" -j "$jobs" ${CHECKER_OPTIONS:-} "$@" >"$work/grades" &
    local pid=$! peak=0 hwm
    while kill -0 "$pid" 2>/dev/null; do
        hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$hwm" ] && peak=$hwm
        sleep 0.05
    done
    wait "$pid" || true
    echo "$peak" >>"$work/peaks"
}
timed() {  # timed COMMAND...: its wall time in seconds
    local start
    start=$(now)
    "$@"
    awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

sandboxed=yes
"$checker" --class "$class" --out "$work/results" -j "$jobs" --sandbox >/dev/null 2>&1 ||
    [ -s "$work/results/grades.csv" ] || sandboxed=no
what=$([ "$prebuilt" = yes ] && echo "prebuilt executables (the sessions alone)" || echo "C++ submissions")
echo "$size $what, $(echo "$sessions" | wc -w) sessions each, -j $jobs, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
grade --no-sandbox && grep 'students graded' "$work/grades" && : >"$work/peaks"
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
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}" | python3 -c '
import statistics, sys
rows = [[float(x) for x in line.split()] for line in sys.stdin]
for name, k in (("--no-sandbox", 1), ("sandboxed", 2)):
    ratios = sorted(row[k] / row[0] for row in rows if row[k] > 0)
    if ratios:
        print("ratio %s/floor: median %.2f, from %.2f to %.2f" % (name, statistics.median(ratios), ratios[0], ratios[-1]))
'
sort -n "$work/peaks" | awk '{ p[NR] = $1 } END { if (NR) printf "checker peak memory (VmHWM): %.1f MiB at most, %.1f MiB at least, over %d gradings\n", p[NR] / 1024, p[1] / 1024, NR }'
