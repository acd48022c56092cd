#!/usr/bin/env bash
# Measures the system calls that the sandbox's programs make under its
# filter: runs the sandbox's and the grading tests of the build folder BUILD
# (or those ctest's -R REGEX names) under strace, then prints every call made
# after a filter was set, with its count and the errors it returned. A call
# a program needs that the filter refuses shows as ENOSYS or EPERM. The
# tests are slower under strace and some may fail on time: it is the calls
# that count here. Needs strace.
# Usage: bash bench/filter_calls.sh BUILD [REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: bash bench/filter_calls.sh BUILD [REGEX]}
regex=${2:-Sandbox|sandbox_|grading|Build\.|checker_command_line|checker_input_classes|Shrink|Checker\.}
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f --pidns-translation -s 40 -o "$trace" ctest --test-dir "$build" -j 4 -R "$regex" >&2 || true
python3 bench/filter_calls.py "$trace"
