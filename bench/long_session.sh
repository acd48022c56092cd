#!/usr/bin/env bash
# The CPU time of two plain solutions on the long session, as the checker
# measures it: a textbook C++ one (cin >>, cout <<, std::endl) and a Python
# one (print(..., flush=True)); each RUNS times on a quiet machine, then with
# a busy loop on every processor. Usage: bash bench/long_session.sh [RUNS];
# CHECKER_OPTIONS are given to the checker as well.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --parallel 6 --target hashtable-check >/dev/null
checker=$PWD/build-bench/hashtable-check
work=$(mktemp -d)
busy=()
cleanup() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
c++ -std=c++17 -O2 -o "$work/textbook" tests/checker/textbook.cpp

# The long session's CPU seconds and its budget, from the JSON.
measure() {
    "$checker" --long ${CHECKER_OPTIONS:-} --json "$work/out.json" "$@" >/dev/null || true
    python3 -c '
import json, sys
s = [s for s in json.load(open(sys.argv[1]))["sessions"] if s["name"] == "nearly_full_probe_chain"][0]
print("%s cpu %.2f s wall %.2f s budget %s s" % (s["outcome"], s["cpu_seconds"], s["wall_seconds"], s.get("cpu_budget_seconds")))
' "$work/out.json"
}
round() {
    for _ in $(seq "$runs"); do
        echo "  c++ textbook: $(measure "$work/textbook")"
        echo "  python3:      $(measure tests/checker/solution.py)"
    done
}
echo "quiet:"
round
echo "every processor busy ($(nproc) busy loops):"
for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    busy+=("$!")
done
round
