#!/usr/bin/env bash
# Builds the program in Release and times it against the one-write-per-line
# floor on three sessions. Usage: bash bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHASHTABLE_BENCHMARKS=ON >/dev/null
cmake --build build-bench --parallel >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/bench-runner build-bench/hashtable build-bench/bench/bench-floor "$work" "${1:-7}"
