#!/usr/bin/env bash
# What a sandboxed run pays for being counted whole: the keyrings emptied
# before each run (the calls the agent makes, timed in a loop), and a
# sandboxed check of a plain program and of one that forks 500 short
# children in every session (tests/sandbox/hostile.cpp's "churns"), with
# farm-bench. Where no cgroup counts the runs' CPU (an unprivileged user),
# each run's reaper traces the run's processes, at every fork and end: run
# it as such a user to time the trace. CHECKER=PATH (a build of another
# tree, with its hashtable-check-agent beside it) is timed against this
# tree's, in turn.
# Usage: bash bench/run_accounting.sh [RUNS]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=build-bench-accounting
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --parallel 6 --target hashtable-check hashtable-check-agent hostile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

cat >"$work/keyrings.c" <<'EOF'
#include <linux/keyctl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
int main(void) {
    const int rounds = 10000;
    struct timespec from, to;
    clock_gettime(CLOCK_MONOTONIC, &from);
    for (int i = 0; i < rounds; ++i) {
        syscall(SYS_keyctl, KEYCTL_CLEAR, KEY_SPEC_USER_KEYRING);
        syscall(SYS_keyctl, KEYCTL_CLEAR, KEY_SPEC_USER_SESSION_KEYRING);
        long persistent = syscall(SYS_keyctl, KEYCTL_GET_PERSISTENT, -1L, KEY_SPEC_THREAD_KEYRING);
        if (persistent >= 0) syscall(SYS_keyctl, KEYCTL_CLEAR, persistent);
    }
    clock_gettime(CLOCK_MONOTONIC, &to);
    printf("the user's keyrings emptied: %.1f us a run\n",
           ((to.tv_sec - from.tv_sec) * 1e9 + (to.tv_nsec - from.tv_nsec)) / rounds / 1e3);
    return 0;
}
EOF
"${CC:-cc}" -O2 -o "$work/keyrings" "$work/keyrings.c"
for _ in 1 2 3; do "$work/keyrings"; done

for act in right churns; do
    cp "$build/tests/hostile" "$work/$act"
    echo "== hashtable-check --sandbox $act"
    if [ -n "${CHECKER:-}" ]; then
        farm-bench -n "$runs" --timeout 900 --vs "$CHECKER --sandbox $work/$act" -- \
            "$build/hashtable-check" --sandbox "$work/$act" | tail -n 13
    else
        farm-bench -n "$runs" --timeout 900 -- "$build/hashtable-check" --sandbox "$work/$act" | tail -n 7
    fi
done
