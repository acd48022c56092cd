#!/usr/bin/env bash
# Class mode on a small class: a C++ folder, a C file and a Python file that
# are right, one that does not compile, one with a mistake that has a hint
# and one that hangs. Checks the lines on standard output, the exit status,
# grades.csv, junit.xml, class.json and results.json, that the result does
# not depend on -j, that an earlier result is replaced and anything else
# refused, and, where a terminal can be had, the progress line.
# Usage: class_mode.sh CHECKER HASHTABLE
set -u
checker=$(realpath "$1")
hashtable=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cp -r "$here/class" "$work/class"
cd "$work"

# The number of sessions, as the project's own program passes them (with no
# address-space limit, which a program built with AddressSanitizer needs).
n=$("$checker" --memory-limit 0 "$hashtable" | tail -n 1 | cut -d' ' -f1)

# The sandbox where this machine can make one; the hanging student's loop
# is stopped by a CPU limit of 1 s. Twice as many workers as processors keep
# the machine busy: the right students must pass all the same.
sandbox=()
busy=$((2 * $(nproc)))
grade() { "$checker" "${sandbox[@]}" --class class --time-limit 1 "$@"; }
grade_in_sandbox_or_not -j "$busy" --out results
[ "$status" -eq 0 ] || fail "class: status $status: $(cat err)"
[ ! -s err ] || fail "class: standard error is not a terminal, yet: $(head -c 300 err)"

name="student lines"
head -n 5 out >lines
cat >expected <<EOF
alice      $n/$n
bruno.c    $n/$n
chen.py    $n/$n
dana.cpp   0/$n  does not compile
emil.cpp   0/$n  no_last_separator
EOF
diff expected lines >/dev/null || fail "$(diff expected lines)"
sed -n 6p out | grep -Eq "^farah\.cpp  [1-9][0-9]*/$n  time_limit$" || fail "hanging: $(sed -n 6p out)"
[ "$(sed -n 7p out)" = "6 students graded: 3 with full marks, 1 that does not compile" ] ||
    fail "summary: $(sed -n '7,$p' out)"

name="grades.csv"
farah=$(sed -n 6p out | sed -E 's/^farah\.cpp +([0-9]+)\/.*/\1/')
printf '%s\r\n' "student,score,max_score,passed,failed,status,mistakes" \
    "alice,$n,$n,$n,0,graded," "bruno.c,$n,$n,$n,0,graded," "chen.py,$n,$n,$n,0,graded," \
    "dana.cpp,0,$n,0,$n,compile_error," "emil.cpp,0,$n,0,$n,graded,no_last_separator" \
    "farah.cpp,$farah,$n,$farah,$((n - farah)),graded,time_limit" >expected.csv
cmp -s expected.csv results/grades.csv || fail "$(diff expected.csv results/grades.csv)"

name="files"
"$python" - "$n" <<'PY' || fail "junit.xml, class.json or results.json: see above"
import json, sys
import xml.etree.ElementTree as ET
n = int(sys.argv[1])
root = ET.parse("results/junit.xml").getroot()
suites = {s.get("name"): s for s in root.findall("testsuite")}
assert sorted(suites) == ["alice", "bruno.c", "chen.py", "dana.cpp", "emil.cpp", "farah.cpp"], suites
for student, suite in suites.items():
    for case in suite.findall("testcase"):
        assert case.get("classname") == student, (student, case.attrib)
        float(case.get("time"))
def verdicts(student):
    return [(c.get("name"), [(e.tag, e.get("type")) for e in c]) for c in suites[student].findall("testcase")]
assert all(v == [] for _, v in verdicts("alice")) and len(verdicts("alice")) == n
assert verdicts("dana.cpp") == [("compiles", [("error", "compile_error")])], verdicts("dana.cpp")
assert "error" in suites["dana.cpp"].find("testcase/error").text
failures = suites["emil.cpp"].findall("testcase/failure")
assert len(failures) == n and all(f.get("type") == "wrong_output" for f in failures)
assert "hint (no_last_separator)" in failures[0].text and "rerun: " in failures[0].text, failures[0].text
assert "no_last_separator" in failures[0].get("message")
errors = suites["farah.cpp"].findall("testcase/error")
assert errors and all(e.get("type") == "time_limit" for e in errors), verdicts("farah.cpp")
assert "slope_cycles_into_the_probe_bound" in [c.get("name") for c in suites["farah.cpp"] if c.find("error") is not None]
assert root.get("failures") == str(n) and root.get("errors") == str(1 + len(errors)), root.attrib

emil = json.load(open("results/students/emil.cpp/results.json"))
assert emil["score"] == 0 and emil["execution_time"] >= 0 and "no_last_separator" in emil["output"]
assert len(emil["tests"]) == n
for test in emil["tests"]:
    assert test["status"] == "failed" and test["score"] == 0 and test["max_score"] == 1, test
    assert test["visibility"] == "visible" and test["output"].startswith("FAIL  " + test["name"]), test
alice = json.load(open("results/students/alice/results.json"))
assert alice["score"] == n and all(t["status"] == "passed" for t in alice["tests"]), alice
dana = json.load(open("results/students/dana.cpp/results.json"))
assert dana["score"] == 0 and [t["name"] for t in dana["tests"]] == ["compiles"], dana
assert dana["tests"][0]["status"] == "failed" and "dana.cpp:" in dana["tests"][0]["output"], dana

whole = json.load(open("results/class.json"))
students = {s["student"]: s for s in whole["students"]}
assert [s["student"] for s in whole["students"]] == sorted(suites)
assert students["dana.cpp"]["status"] == "compile_error" and "dana.cpp:" in students["dana.cpp"]["compiler_output"]
assert students["chen.py"]["score"] == n and students["chen.py"]["passed"] == n
assert students["emil.cpp"]["mistakes"] == ["no_last_separator"]
assert students["emil.cpp"]["sessions"][0]["hint_id"] == "no_last_separator"
PY
for student in alice bruno.c chen.py dana.cpp emil.cpp farah.cpp; do
    for file in report.txt results.json report.html; do
        [ -s "results/students/$student/$file" ] || fail "no $student/$file"
    done
done
[ -s results/index.html ] || fail "no index.html"
[ "$(tail -n 1 results/students/emil.cpp/report.txt)" = "0 passed, $n failed" ] ||
    fail "emil's report ends in: $(tail -n 1 results/students/emil.cpp/report.txt)"
# The rerun lines build into a folder made for them, and run there: what
# they leave is never beside the submission, where the next grading would
# find it as a student. They work as shown, from where the class was graded.
grep -q '^      rerun: b=$(mktemp -d) && c++ .*-o "$b"/emil class/emil.cpp && printf .* | "$b"/emil$' results/students/emil.cpp/report.txt ||
    fail "emil's rerun command: $(grep -m 1 rerun results/students/emil.cpp/report.txt)"
ls -AR class >class-before
for student in emil.cpp farah.cpp; do
    rerun=$(grep -m 1 '^      rerun: ' "results/students/$student/report.txt" | sed 's/^      rerun: //')
    TMPDIR="$work" timeout 20 bash -c "$rerun" >rerun.out 2>&1
    [ -s rerun.out ] || fail "$student's rerun line gave nothing: $rerun"
done
ls -AR class | cmp -s class-before - || fail "a rerun line wrote into the class: $(ls -AR class | diff class-before -)"

# The same class at -j 1, into a new folder: the same lines and the same
# reports. Every student's own time is the build and its runs: one worker
# does one thing at a time, so they add up to no more than the whole run.
name="-j 1"
start=$(date +%s.%N)
grade -j 1 --out results-j1 >out1 2>err || fail "status $?: $(cat err)"
end=$(date +%s.%N)
cmp -s out out1 || fail "the lines depend on -j: $(diff out out1)"
cmp -s results/grades.csv results-j1/grades.csv || fail "grades.csv depends on -j"
for report in results/students/*/report.txt; do
    cmp -s "$report" "results-j1/${report#results/}" ||
        fail "$report depends on -j: $(diff "$report" "results-j1/${report#results/}")"
done
"$python" - "$start" "$end" <<'PY' || fail "times: see above"
import json, sys
import xml.etree.ElementTree as ET
whole = float(sys.argv[2]) - float(sys.argv[1])
suites = ET.parse("results-j1/junit.xml").getroot().findall("testsuite")
own = sum(float(s.get("time")) for s in suites)
assert own <= whole, f"the students' times add up to {own} s in a run of {whole} s"
for suite in suites:
    cases = sum(float(c.get("time")) for c in suite.findall("testcase"))
    assert float(suite.get("time")) >= cases - 0.01, (suite.get("name"), suite.get("time"), cases)
    gradescope = json.load(open("results-j1/students/" + suite.get("name") + "/results.json"))
    assert abs(gradescope["execution_time"] - float(suite.get("time"))) < 0.002, suite.get("name")
PY

# A student that hangs on every session, in a class large enough that each
# worker is given whole students: once a session hung, its others go to
# whichever workers are free, and do not wait one after another on one.
# Each run holds a lock while it sleeps; one that finds it taken leaves a
# mark: two of its runs were at the same time.
name="a hanging student's sessions spread"
mkdir hangs
for i in $(seq -w 1 15); do cp "$hashtable" "hangs/s$i"; done
cat >hangs/sleeper.py <<PY
import fcntl, time
lock = open("$work/sleeper.lock", "a")
try:
    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    open("$work/sleeper.together", "w").close()
time.sleep(60)
PY
"$checker" --no-sandbox --class hangs --out hangs-results -j 4 --time-limit 0.3 >out 2>err ||
    fail "status $?: $(cat err)"
grep -Eq "^sleeper\.py +0/$n  time_limit( |\$)" out || fail "the sleeper: $(grep sleeper out)"
[ -e sleeper.together ] || fail "the sleeper's sessions ran one after another on one worker"

# Every link of every page leads to a file that is there, and to an anchor
# it has: the class's pages, and the page of one submission that does not
# compile, which has no class page to go back to.
name="links"
"$checker" --html lone.html class/dana.cpp >/dev/null 2>&1
"$python" - results/index.html results/students/*/report.html lone.html <<'PY' || fail "see above"
import os, re, sys, urllib.parse
for page in sys.argv[1:]:
    text = open(page, encoding="utf-8", errors="replace").read()
    for link in re.findall(r'href="([^"]*)"', text):
        link = link.replace("&amp;", "&")
        if re.match(r"[a-z]+:", link):
            continue
        path, _, anchor = link.partition("#")
        target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(path))) if path else page
        assert os.path.isfile(target), (page, link)
        if anchor:
            there = open(target, encoding="utf-8", errors="replace").read()
            assert f'id="{anchor}"' in there, (page, link)
PY

name="foreign folder"
mkdir foreign
echo "the teacher's notes" >foreign/notes.txt
grade --out foreign >out 2>err
[ $? -eq 2 ] || fail "a folder with other files was not refused"
grep -q 'holds notes.txt' err || fail "no reason given: $(cat err)"
[ "$(ls foreign)" = notes.txt ] || fail "the folder was written into: $(ls foreign)"

# One submission from source: a compile error is a result (status 1), and
# --junit works for one submission too.
name="one submission"
"$checker" class/dana.cpp >out 2>err
[ $? -eq 1 ] || fail "a compile error: status not 1: $(cat err)"
[ "$(head -n 1 out)" = "FAIL  compiles: compile_error" ] || fail "report: $(head -n 1 out)"
[ "$(tail -n 1 out)" = "0 passed, $n failed" ] || fail "report ends in: $(tail -n 1 out)"
"$checker" --junit one.xml class/bruno.c >out 2>err || fail "bruno.c: status $?: $(cat err)"
"$python" -c '
import xml.etree.ElementTree as ET, sys
suites = ET.parse("one.xml").getroot().findall("testsuite")
assert [s.get("name") for s in suites] == ["bruno.c"] and suites[0].get("failures") == "0", suites
assert len(suites[0].findall("testcase")) == int(sys.argv[1])' "$n" || fail "one.xml"

# A small class: one student with a name that every format must escape, and
# one whose source includes a file of another student's, which a sandboxed
# compile cannot see. Where a terminal can be had, it is graded in one, and
# the progress line is drawn on standard error and rewritten in place; one
# worker makes its order known: the three builds, then the sessions.
name="small class"
mkdir small
cp class/bruno.c small/
odd=$'wei, "x" <&>\x01\xff.cpp'
cp class/emil.cpp "small/$odd"
# A relative include could reach nothing: the compile sees a copy of the
# submission alone, elsewhere.
printf '#include "%s/class/alice/table.h"\nint main() { return 0; }\n' "$PWD" >small/peeks.cpp
small=("$checker" "${sandbox[@]}" --class small --out small-results -j 1)
if command -v script >/dev/null && script -qec true /dev/null >/dev/null 2>&1; then
    script -qec "$(printf '%q ' "${small[@]}")" /dev/null >terminal 2>&1 </dev/null
    grep -aq $'\r\033\\[Kbuilding 1 of 3, 0 of 3 students graded, 0:0[0-9]: bruno\\.c' terminal ||
        fail "no progress line while building: $(head -c 300 terminal | od -c | head)"
    # Sessions follow the builds; the students in work are named, in the
    # visible form.
    grep -aq $'\r\033\\[Ksessions, [0-3] of 3 students graded, 0:[0-9][0-9]: .*"wei, \\\\"x' terminal ||
        fail "no progress line of sessions: $(tr '\r' '\n' <terminal | grep -a sessions | head -3)"
else
    "${small[@]}" >terminal 2>&1
fi
grep -aq 'wei, \\"x\\" <&>\\x01\\xFF.cpp"  0/' terminal || fail "the name is not shown visibly"
# Neither the student's line nor the progress line writes the name raw.
! grep -aq $'\x01' terminal || fail "a raw control byte of a name reached the terminal"
if [ "${#sandbox[@]}" -eq 0 ]; then
    grep -aq 'peeks.cpp  *0/[0-9]*  does not compile' terminal ||
        fail "a sandboxed compile saw another student's file: $(grep -a peeks terminal)"
else
    grep -a 'peeks.cpp  *0/' terminal | grep -qv 'does not compile' ||
        fail "without the sandbox, the file is there: $(grep -a peeks terminal)"
fi
"$python" - "$odd" <<'PY' || fail "an odd name in the files"
import csv, json, sys
import xml.etree.ElementTree as ET
odd = sys.argv[1].encode("utf-8", "surrogateescape")
rows = list(csv.reader(open("small-results/grades.csv", newline="", encoding="latin-1")))
# A name with control bytes is written as a terminal shows it, never raw.
assert [r[0] for r in rows[1:]] == ["bruno.c", "peeks.cpp", '"wei, \\"x\\" <&>\\x01\\xFF.cpp"'], rows
suites = ET.parse("small-results/junit.xml").getroot().findall("testsuite")
assert suites[2].get("name") == 'wei, "x" <&>\\x01\\xFF.cpp', suites[2].get("name")
names = [s["student"] for s in json.load(open("small-results/class.json"))["students"]]
assert names[2].encode("latin-1") == odd, names
PY

exit $((failures > 0))
