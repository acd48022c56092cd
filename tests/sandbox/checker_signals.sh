#!/usr/bin/env bash
# A class run ended by a signal: at SIGTERM every sandbox under way is
# killed, the grading ends at once and still writes every student (those cut
# short as cannot_run); at SIGKILL nothing of the run outlives the checker.
# The class: a straggler that leaves a process in a session of its own, a
# sleeper, a student that starts and ends processes without pause, and a
# right one. What the checker made on the host (build folders, staged files)
# is gone after a SIGTERM, and after a SIGKILL once the next checker has
# run. Skipped (status 77) where no sandbox can be made.
# Usage: checker_signals.sh CHECKER HOSTILE [SANITIZED]
set -u
checker=$(realpath "$1")
hostile=$(realpath "$2")
# A sanitized program needs more address space than a run is given.
limit=()
[ "${3:-0}" = 1 ] && limit=(--memory-limit 0)
source "$(dirname "$0")/../common.sh"
command -v bwrap >/dev/null || { echo "bwrap is not installed: skipped"; exit 77; }

# The sandbox's user reaches the build folders: the scratch folder is open.
chmod 755 "$work"
tag=$(basename "$work")
mkdir "$work/class" "$work/tmp"
for act in lingers host-marker churns right; do
    cp "$hostile" "$work/class/$act"
    printf '\nHOSTILE_SCRATCH=%s\n' "$work" >>"$work/class/$act"
done

checker_pid=""
# The processes of a run: its sandboxes and programs name the build folders
# in $work/tmp; the straggler carries the tag.
left() { pgrep -f "$work/tmp/"; pgrep -f "hashtable-sandbox-lingerer $tag"; }
cleanup() {
    [ -n "$checker_pid" ] && kill -9 "$checker_pid" 2>/dev/null
    for pid in $(left); do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a class run in the background and waits (at most 60 s, for a busy
# machine) until the sleeper's sessions run.
start() {
    TMPDIR="$work/tmp" "$checker" "${limit[@]}" -j 4 --class "$work/class" --out "$work/out$1" \
        >"$work/log$1" 2>&1 &
    checker_pid=$!
    for _ in $(seq 600); do
        [ -n "$(pgrep -f "$work/tmp/.*host-marker")" ] && break
        sleep 0.1
    done
    if "$checker" --sandbox --help >/dev/null 2>&1 && grep -q 'cannot make a sandbox' "$work/log$1"; then
        echo "no sandbox here: skipped"
        exit 77
    fi
    [ -n "$(pgrep -f "$work/tmp/.*host-marker")" ] || fail "signal $1: the sessions did not start: $(cat "$work/log$1")"
}
# Waits (at most 5 s) until nothing of the run is left; says what is.
nothing_left() {
    for _ in $(seq 50); do
        [ -z "$(left)" ] && return 0
        sleep 0.1
    done
    fail "$1: still running afterwards: $(left | xargs -r ps -o pid,args -p)"
}

name=SIGTERM
start TERM
# A second checker on the same --out stops at once and says who holds it.
name="second checker"
TMPDIR="$work/tmp" "$checker" "${limit[@]}" -j 4 --class "$work/class" --out "$work/outTERM" \
    >"$work/logSecond" 2>&1
second=$?
[ "$second" = 2 ] || fail "status $second, not 2: $(tail -n 3 "$work/logSecond")"
grep -q "another hashtable-check is writing the result folder $work/outTERM (pid $checker_pid," \
    "$work/logSecond" || fail "it does not say who holds the folder: $(cat "$work/logSecond")"
name=SIGTERM
kill -TERM "$checker_pid"
status=""
# The sleeper's run is killed at once: the checker ends well before its
# wall-time limit (16 s) would have ended that run.
for _ in $(seq 80); do
    kill -0 "$checker_pid" 2>/dev/null || { wait "$checker_pid"; status=$?; break; }
    sleep 0.1
done
checker_pid=""
[ "$status" = 143 ] || fail "status ${status:-none (still running after 8 s)}, not 128 + 15: $(tail -n 3 "$work/logTERM")"
rows=$(tail -n +2 "$work/outTERM/grades.csv" 2>/dev/null | wc -l)
[ "$rows" = 4 ] || fail "grades.csv holds $rows students, not 4"
grep -q 'cannot_run' "$work/outTERM/grades.csv" 2>/dev/null || fail "no student was cut short"
grep -q 'stopped by SIGTERM' "$work/outTERM/students/host-marker/report.txt" 2>/dev/null ||
    fail "the sleeper's report does not say the checker was stopped"
nothing_left SIGTERM
[ -z "$(ls -A "$work/tmp")" ] || fail "SIGTERM: left on the host: $(ls -A "$work/tmp")"

name=SIGKILL
start KILL
kill -KILL "$checker_pid"
wait "$checker_pid" 2>/dev/null
checker_pid=""
nothing_left SIGKILL
[ -n "$(ls -A "$work/tmp")" ] || fail "SIGKILL: the checker's folder was not there to be left"
# The next checker removes the folder of the one that is gone.
TMPDIR="$work/tmp" "$checker" "${limit[@]}" --sandbox "$work/class/right" >"$work/logNext" 2>&1 ||
    fail "the next checker: $(tail -n 3 "$work/logNext")"
[ -z "$(ls -A "$work/tmp")" ] || fail "SIGKILL: left on the host after the next checker: $(ls -A "$work/tmp")"

exit $((failures > 0))
