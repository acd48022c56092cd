#!/usr/bin/env bash
# The Gradescope kit as the platform runs it, under a temporary root: a
# submission that is right with the teacher's own session and points file,
# one that does not compile, and a checker that cannot run, which still
# leaves the student a results.json. Then the autograder's zip.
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
printf '# the teacher weighs her own session\nteachers_own 4\nload_factor_* 0.5\n' \
    >"$root/source/points.txt"
autograde() { AUTOGRADER_ROOT="$root" HASHTABLE_CHECK="$checker" bash "$kit/run_autograder" "$@"; }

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
PY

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

# The zip holds the two scripts at its top and the source below.
if command -v git >/dev/null && git -C "$here" rev-parse >/dev/null 2>&1; then
    name="zip"
    bash "$kit/make_zip.sh" "$work/autograder.zip" --points "$root/source/points.txt" >/dev/null ||
        fail "make_zip.sh: status $?"
    "$python" - "$work/autograder.zip" <<'PY' || fail "the zip"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
for name in ("setup.sh", "run_autograder", "points.txt", "hashtable/CMakeLists.txt",
             "hashtable/contrib/gradescope/run_autograder"):
    assert name in names, name
assert z.getinfo("run_autograder").external_attr >> 16 & 0o111, "run_autograder is not executable"
PY
fi

exit $((failures > 0))
