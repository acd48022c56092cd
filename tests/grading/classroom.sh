#!/usr/bin/env bash
# The GitHub Classroom workflow: when it runs (push and Classroom's
# repository_dispatch, never on the bot's first commit), what it takes (the
# sessions, the points, a token for a private checker), and the points it
# reports in the form Classroom's autograding reporter reads, for a right
# submission, one that does not compile and a checker that could not grade.
# Usage: classroom.sh CHECKER
set -u
checker=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
kit="$here/../../contrib/github-classroom"
source "$here/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

name="workflow"
if "$python" -c 'import yaml' 2>/dev/null; then
    "$python" - "$kit/hashtable-check.yml" <<'PY' || fail "the workflow: see above"
import sys, yaml
flow = yaml.safe_load(open(sys.argv[1]))
on = flow["on"]
assert "push" in on and "repository_dispatch" in on, on
assert set(on["workflow_dispatch"]["inputs"]) == {"sessions", "points"}, on
job = flow["jobs"]["grade"]
assert job["if"] == "github.actor != 'github-classroom[bot]'", job.get("if")
assert "inputs.sessions" in job["env"]["SESSIONS"] and "inputs.points" in job["env"]["POINTS"]
steps = {s["name"]: s for s in job["steps"]}
assert "secrets.HASHTABLE_TOKEN" in steps["The checker's source"]["with"]["token"]
reporter = steps["Report the points to Classroom"]
assert reporter["uses"].startswith("classroom-resources/autograding-grading-reporter@")
runner = reporter["with"]["runners"]
assert reporter["env"][runner.upper() + "_RESULTS"] == "${{ steps.grade.outputs.result }}"
assert "classroom_result.py" in steps["Grade"]["run"] and "$GITHUB_OUTPUT" in steps["Grade"]["run"]
PY
else
    echo "no python3 yaml module: the workflow's shape is not checked"
fi

# The reporter's input: result=BASE64 of {"version", "status", "max_score", "tests"}.
report() {
    "$python" - "$@" <<'PY'
import base64, json, sys
line, status, score, most, tests = sys.argv[1:6]
assert line.startswith("result="), line
result = json.loads(base64.b64decode(line[len("result="):]))
assert result["version"] == 1 and result["status"] == status, result
assert sum(t["score"] for t in result["tests"]) == float(score), result
assert result["max_score"] == float(most) and len(result["tests"]) == int(tests), result
assert all(t["status"] in ("pass", "fail") and "name" in t for t in result["tests"]), result
PY
}
name="right"
"$checker" --no-sandbox --gradescope "$work/right.json" "$here/class/alice" >/dev/null
status=$?
n=$("$python" -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["tests"]))' "$work/right.json")
report "$("$python" "$kit/classroom_result.py" "$work/right.json" "$status")" pass "$n" "$n" "$n" ||
    fail "a right submission"
name="does not compile"
"$checker" --no-sandbox --gradescope "$work/wrong.json" "$here/class/dana.cpp" >/dev/null
status=$?
report "$("$python" "$kit/classroom_result.py" "$work/wrong.json" "$status")" fail 0 "$n" 1 ||
    fail "a compile error"
name="no result"
report "$("$python" "$kit/classroom_result.py" "$work/none.json" 2)" error 0 0 0 ||
    fail "a checker that could not grade"

exit $((failures > 0))
