#!/usr/bin/env bash
# A table that would pass the memory limit of the program's control group is
# refused, not killed by the kernel. Needs the rights to make a cgroup (v2 or
# the v1 memory controller); skipped (status 77) without them.
# Usage: cgroup_limit.sh PROGRAM
set -u
program=$1
limit=$((150 << 20))
name="hashtable_test_$$"
if [ -w /sys/fs/cgroup/cgroup.subtree_control ] && grep -qw memory /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    group=/sys/fs/cgroup/$name
    mkdir "$group" 2>/dev/null && echo "$limit" >"$group/memory.max" 2>/dev/null || group=""
elif [ -w /sys/fs/cgroup/memory ]; then
    group=/sys/fs/cgroup/memory/$name
    mkdir "$group" 2>/dev/null && echo "$limit" >"$group/memory.limit_in_bytes" 2>/dev/null || group=""
else
    group=""
fi
if [ -z "$group" ]; then
    echo "cannot make a memory cgroup here: skipped"
    exit 77
fi
trap 'rmdir "$group" 2>/dev/null' EXIT

work=$(mktemp -d)
printf '100000000\n5\ncat\n' >"$work/in"
bash -c 'echo $$ >"$1/cgroup.procs" && exec "$2" <"$3/in" >"$3/out" 2>"$3/err"' _ "$group" "$program" "$work"
status=$?
failed=0
[ "$status" -eq 0 ] || { echo "FAIL: status $status (137 is the kernel's kill)"; failed=1; }
grep -q 'not enough memory for 100000000 buckets' "$work/err" || { echo "FAIL: no refusal"; failed=1; }
grep -q 'Table load factor = 0.2' "$work/out" || { echo "FAIL: the next size was not taken"; failed=1; }
rm -rf "$work"
exit $failed
