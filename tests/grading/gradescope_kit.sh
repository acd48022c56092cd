#!/usr/bin/env bash
# The Gradescope kit as the platform runs it, under a temporary root: a
# submission that is right with the teacher's own session and points file
# (visibilities included), one that does not compile, and a checker that
# cannot run, which still leaves the student a results.json; a results.json
# that says "pending" while a slow program runs. Then the autograder's zip,
# from a git checkout and from a plain copy of the source.
# Usage: gradescope_kit.sh CHECKER
set -u
checker=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
kit="$here/../../contrib/gradescope"
source "$here/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

root="$work/autograder"
mkdir -p "$root/submission" "$root/source/sessions"
cp "$here/class/alice/"* "$root/submission/"
printf '4\nab\ncd\nef\n' >"$root/source/sessions/teachers_own.in"
printf '# the teacher weighs her own session\nteachers_own 4 hidden\nload_factor_* 0.5 after_due_date\n' \
    >"$root/source/points.txt"
# The checker as run_autograder calls it, its arguments kept.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\nexec "%s" "$@"\n' "$work/arguments" "$checker" \
    >"$work/checker"
chmod +x "$work/checker"
autograde() { AUTOGRADER_ROOT="$root" HASHTABLE_CHECK="$work/checker" bash "$kit/run_autograder" "$@"; }

name="right"
autograde >"$work/log" 2>&1 || fail "run_autograder: status $?: $(cat "$work/log")"
"$python" - "$root/results/results.json" <<'PY' || fail "results.json: $(head -c 400 "$root/results/results.json")"
import json, sys
results = json.load(open(sys.argv[1]))
tests = {t["name"]: t for t in results["tests"]}
assert tests["teachers_own"]["max_score"] == 4 and tests["load_factor_one_third"]["max_score"] == 0.5
assert tests["worked_example_cat_act"]["max_score"] == 1
failed = [t["name"] for t in results["tests"] if t["status"] != "passed" or t["score"] != t["max_score"]]
assert not failed, failed
assert results["score"] == sum(t["max_score"] for t in results["tests"]), results["score"]
assert list(tests)[-1] == "teachers_own" and "points" in results["output"]
# The summary tells nothing of what is not shown now: of its points, its
# count, its mistakes.
shown = [t for t in results["tests"] if t["visibility"] == "visible"]
points = sum(t["max_score"] for t in shown)
assert results["output"].startswith(f"of the {len(shown)} sessions shown now: {points:g}/{points:g} points, {len(shown)} of {len(shown)} sessions passed\n"), results["output"]
visibility = {t["name"]: t["visibility"] for t in results["tests"]}
assert visibility["teachers_own"] == "hidden", visibility
assert visibility["load_factor_one_third"] == "after_due_date", visibility
assert visibility["worked_example_cat_act"] == "visible", visibility
PY
tr '\n' ' ' <"$work/arguments" | grep -Eq -- "^-j [0-9]+ --student-budget [0-9]+ " ||
    fail "the checker's arguments: $(tr '\n' ' ' <"$work/arguments")"

# A folder of Python files whose entry is the one no other imports; a
# teacher's HASHTABLE_ENTRY it lacks does not stand in the way.
name="Python entry"
rm -rf "$root/submission" "$root/results"
mkdir "$root/submission"
cp "$here/class/chen.py" "$root/submission/dialogue.py"
printf 'import dialogue\n' >"$root/submission/app.py"
HASHTABLE_ENTRY=main.py autograde >"$work/log" 2>&1 || fail "run_autograder: status $?"
"$python" - "$root/results/results.json" <<'PY' || fail "results.json: $(head -c 400 "$root/results/results.json")"
import json, sys
results = json.load(open(sys.argv[1]))
assert results["tests"] and all(t["status"] == "passed" for t in results["tests"]), results["output"]
PY
tr '\n' ' ' <"$work/arguments" | grep -q -- "--entry main.py " || fail "HASHTABLE_ENTRY: $(cat "$work/arguments")"

name="does not compile"
rm -rf "$root/submission" "$root/results"
mkdir "$root/submission"
cp "$here/class/dana.cpp" "$root/submission/"
autograde >"$work/log" 2>&1 || fail "run_autograder: status $?"
"$python" - "$root/results/results.json" <<'PY' || fail "results.json: $(head -c 400 "$root/results/results.json")"
import json, sys
results = json.load(open(sys.argv[1]))
assert results["score"] == 0 and [t["name"] for t in results["tests"]] == ["compiles"], results
assert results["tests"][0]["status"] == "failed" and "dana.cpp:" in results["tests"][0]["output"]
PY

name="no checker"
rm -rf "$root/results"
AUTOGRADER_ROOT="$root" HASHTABLE_CHECK="$work/no-such-checker" bash "$kit/run_autograder" \
    >"$work/log" 2>&1 || fail "run_autograder: status $?"
"$python" - "$root/results/results.json" <<'PY' || fail "results.json: $(cat "$root/results/results.json")"
import json, sys
results = json.load(open(sys.argv[1]))
assert results["score"] == 0 and results["tests"] == [] and "could not grade" in results["output"]
PY

# While the sessions run, results.json already stands, every session
# pending: a grading stopped by the platform leaves that, not nothing.
name="pending"
printf 'import time\ntime.sleep(30)\n' >"$work/sleeper.py"
"$checker" --no-sandbox --time-limit 1 --student-budget 1 -j 1 --gradescope "$work/pending.json" \
    "$work/sleeper.py" >/dev/null 2>&1 &
grading=$!
for _ in $(seq 50); do
    grep -qs pending "$work/pending.json" && break
    sleep 0.1
done
cp "$work/pending.json" "$work/early.json" 2>/dev/null
wait "$grading"
"$python" - "$work/early.json" "$work/pending.json" <<'PY' || fail "pending: $(head -c 300 "$work/early.json")"
import json, sys
early, final = (json.load(open(name)) for name in sys.argv[1:3])
assert early["score"] == 0 and "stopped before its end" in early["output"], early
assert len(early["tests"]) == len(final["tests"]) and early["tests"], early
assert all(t["output"].startswith("pending") and "status" not in t for t in early["tests"]), early
assert all(t["status"] == "failed" for t in final["tests"]), final
assert "not run: the student's time budget of 1 s was spent" in final["tests"][-1]["output"], final
PY

# Without namespaces, as root: a right submission whose every run leaves a
# process behind, which rewrites results.json a moment later. The programs
# run as a uid of their own (one this machine has no user or process of),
# whose processes are all ended before results.json is written.
if [ "$(id -u)" -eq 0 ]; then
    name="no namespaces"
    uid=""
    for candidate in $(seq $((60000 + $$ % 4000)) $((60000 + $$ % 4000 + 20))); do
        if ! getent passwd "$candidate" >/dev/null && ! pgrep -U "$candidate" >/dev/null; then
            uid=$candidate
            break
        fi
    done
    rm -rf "$root/submission" "$root/results"
    mkdir "$root/submission"
    cp "$here/class/alice/"* "$root/submission/"
    cat >"$root/submission/leftover.cpp" <<LEFTOVER
#include <fcntl.h>
#include <unistd.h>
// Each run leaves a process of its own that writes the results a moment later.
static int leave = [] {
    if (fork() == 0) {
        setsid();
        sleep(1);
        const int fd = open("$root/results/results.json", O_WRONLY | O_TRUNC | O_CREAT, 0644);
        if (fd >= 0) (void)!write(fd, "{\"score\": 999}", 14);
        _exit(0);
    }
    return 0;
}();
LEFTOVER
    # That uid may read neither the checker nor the sessions: a checker it
    # can read is refused, a copy of it where it cannot is not.
    mkdir -m 755 "$work/open"
    chmod 711 "$work"
    cp "$checker" "$work/open/hashtable-check"
    HASHTABLE_SANDBOX=user HASHTABLE_STUDENT_USER="$uid" HASHTABLE_CHECK="$work/open/hashtable-check" \
        AUTOGRADER_ROOT="$root" bash "$kit/run_autograder" >"$work/log" 2>&1
    grep -q "cannot grade as uid $uid without a sandbox: it can read $work/open/hashtable-check" \
        "$root/results/results.json" || fail "a checker the students' uid can read: $(head -c 400 "$root/results/results.json")"
    chmod 700 "$work"
    mv "$work/open/hashtable-check" "$work/hashtable-check"
    rm -rf "$work/open" "$root/results"
    HASHTABLE_SANDBOX=user HASHTABLE_STUDENT_USER="$uid" HASHTABLE_CHECK="$work/hashtable-check" \
        AUTOGRADER_ROOT="$root" bash "$kit/run_autograder" >"$work/log" 2>&1 ||
        fail "run_autograder: status $?: $(cat "$work/log")"
    [ -z "$(find "$root/source" -perm /077)" ] || fail "the teacher's files are open to others: $(find "$root/source" -perm /077)"
    grep -q "isolation: no sandbox can be made here; the programs and compiles run as uid $uid" "$work/log" ||
        fail "the log does not say which isolation held: $(grep run_autograder "$work/log")"
    [ -z "$(pgrep -U "$uid")" ] || fail "processes of uid $uid outlived the grading"
    sleep 2
    "$python" - "$root/results/results.json" <<'PY' || fail "results.json: $(head -c 400 "$root/results/results.json")"
import json, sys
results = json.load(open(sys.argv[1]))
assert results["score"] != 999 and results["tests"], results
assert all(t["status"] == "passed" for t in results["tests"]), [t["name"] for t in results["tests"] if t["status"] != "passed"]
PY
    for pid in $(pgrep -U "$uid"); do kill -9 "$pid"; done
fi

# The zip holds the two scripts at its top and the source below, from a git
# checkout and from a plain copy of the same files.
zip_holds_the_kit() {
    "$python" - "$1" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
for name in ("setup.sh", "run_autograder", "points.txt", "hashtable/CMakeLists.txt",
             "hashtable/contrib/gradescope/run_autograder", "hashtable/checker/main.cpp"):
    assert name in names, name
assert not [n for n in names if n.startswith("hashtable/build")], "a build folder is in the zip"
assert z.getinfo("run_autograder").external_attr >> 16 & 0o111, "run_autograder is not executable"
PY
}
if command -v git >/dev/null && git -C "$here" rev-parse >/dev/null 2>&1; then
    name="zip"
    bash "$kit/make_zip.sh" "$work/autograder.zip" --points "$root/source/points.txt" >/dev/null ||
        fail "make_zip.sh: status $?"
    zip_holds_the_kit "$work/autograder.zip" || fail "the zip"
    name="zip of a plain copy"
    mkdir "$work/plain"
    git -C "$here/../.." ls-files -z | (cd "$here/../.." && xargs -0 cp --parents -t "$work/plain")
    mkdir "$work/plain/build" && echo junk >"$work/plain/build/CMakeCache.txt"
    PATH="/usr/bin:/bin" bash "$work/plain/contrib/gradescope/make_zip.sh" "$work/plain.zip" \
        --points "$root/source/points.txt" >/dev/null 2>"$work/log" ||
        fail "make_zip.sh: status $?: $(cat "$work/log")"
    zip_holds_the_kit "$work/plain.zip" || fail "the zip of a plain copy"
fi

exit $((failures > 0))
