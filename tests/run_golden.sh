#!/usr/bin/env bash
# Runs the program on <case>.in and compares standard output with <case>.out,
# the exit status with <case>.status (0 when absent) and, when <case>.err
# exists, standard error with it.
# Usage: run_golden.sh PROGRAM CASE_PATH_WITHOUT_SUFFIX
set -u
program=$1
case_path=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" <"$case_path.in" >"$work/out" 2>"$work/err"
status=$?
expected_status=0
[ -f "$case_path.status" ] && expected_status=$(cat "$case_path.status")

failed=0
if ! cmp -s "$work/out" "$case_path.out"; then
    echo "standard output differs from $case_path.out:"
    diff <(od -c "$case_path.out") <(od -c "$work/out") | head -40
    failed=1
fi
if [ -f "$case_path.err" ] && ! cmp -s "$work/err" "$case_path.err"; then
    echo "standard error differs from $case_path.err:"
    diff "$case_path.err" "$work/err"
    failed=1
fi
if [ "$status" -ne "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    cat "$work/err"
    failed=1
fi
exit $failed
