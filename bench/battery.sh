#!/usr/bin/env bash
# Times the default battery: this tree's checker on this project's own
# program, without a sandbox and, where one can be made, with one; with
# OTHER (another build of hashtable-check, say of an earlier commit) the two
# alternate, run by run, which goes first. A run is BATCH checks in a row.
# Prints every run, then the median and range of each and of their ratio.
# Usage: bash bench/battery.sh [RUNS [OTHER]]   (default 7 runs; BATCH=10)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
other=${2:-}
batch=${BATCH:-10}
cmake -S . -B build-bench-battery -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench-battery --parallel 6 --target hashtable-check hashtable >/dev/null
this=$PWD/build-bench-battery/hashtable-check
program=$PWD/build-bench-battery/hashtable

# Seconds of BATCH checks by checker $1 with options $2.
timed() {
    local start end
    start=$(date +%s.%N)
    for ((i = 0; i < batch; i++)); do
        # shellcheck disable=SC2086
        "$1" $2 "$program" >/dev/null 2>&1 || [ $? -eq 1 ]
    done
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

summary() {  # NAME VALUES...
    local name=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v name="$name" '
        { v[NR] = $1 }
        END { printf "%-24s median %.4f  range %.4f .. %.4f\n", name, v[int((NR + 1) / 2)], v[1], v[NR] }'
}

modes=(--no-sandbox)
"$this" --sandbox "$program" >/dev/null 2>&1 && modes+=(--sandbox)
for mode in "${modes[@]}"; do
    ours=() theirs=() ratios=()
    for ((run = 1; run <= runs; run++)); do
        if [ -n "$other" ] && [ $((run % 2)) -eq 0 ]; then
            b=$(timed "$other" "$mode"); a=$(timed "$this" "$mode")
        else
            a=$(timed "$this" "$mode"); [ -n "$other" ] && b=$(timed "$other" "$mode")
        fi
        ours+=("$a")
        if [ -n "$other" ]; then
            theirs+=("$b")
            ratios+=("$(echo "scale=4; $a / $b" | bc)")
            echo "run $run $mode: this $a s, other $b s for $batch checks"
        else
            echo "run $run $mode: this $a s for $batch checks"
        fi
    done
    summary "this $mode" "${ours[@]}"
    if [ -n "$other" ]; then
        summary "other $mode" "${theirs[@]}"
        summary "ratio this/other $mode" "${ratios[@]}"
    fi
done
