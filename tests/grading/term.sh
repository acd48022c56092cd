#!/usr/bin/env bash
# A term of grading: a first run of a class with a roster and a grade book,
# the class's mistakes and its identical sources; a late submission and a
# changed one, which are the only ones graded again; --only, which grades
# the named students again and writes the class's files from all results;
# a results.json that says "pending" while a student is graded.
# The class holds a folder of several Python files (main.py imports its
# helper, and finds it in its working folder) and a C++ folder whose tests/
# folder has a main of its own and which leaves out a broken folder by
# .hashtable-check-ignore.
# Usage: term.sh CHECKER
set -u
checker=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cd "$work"

mkdir -p class/gita class/hana/tests class/hana/old
cp "$here/class/chen.py" class/gita/helpers.py
# The folder is the working folder too: its files are found by their names.
printf 'import os\nassert os.path.isfile("helpers.py")\nimport helpers  # the dialogue runs as it is imported\n' \
    >class/gita/main.py
cp "$here/class/alice/"* class/hana/
printf 'int main() { return 1; }\n' >class/hana/tests/main_test.cpp
printf 'this is not C++\n' >class/hana/old/broken.cpp
printf '# the first try\nold\n' >class/hana/.hashtable-check-ignore
# Zoë's folder was unpacked on a Mac: its name is decomposed (e and a
# combining diaeresis), where the registrar's roster has one letter.
zoe=$'Zoe\xcc\x88.cpp'
cp "$here/class/emil.cpp" "class/$zoe"
# The same program as Zoë's, but for its comments and its spacing.
sed -e 's|//.*||' -e 's/  */ /g' "$here/class/emil.cpp" >class/kim.cpp
cp "$here/class/dana.cpp" class/lou.cpp
printf 'entry,name,id,email\r\ngita,Gita Rao,1001,gita@example.org\r\nhana,Hana Ito,1002,hana@example.org\r\n' >roster.csv
printf '%s,Zo\xc3\xab Ng,1003,zoe@example.org\r\nnobody,No Body,1009,nobody@example.org\r\n' $'Zo\xc3\xab' >>roster.csv

# The sandbox where this machine can make one.
sandbox=()
grade() { "$checker" "${sandbox[@]}" --class class --out results --roster roster.csv \
    --gradebook canvas canvas.csv --sis-user-id id --sis-login-id email "$@"; }
grade_in_sandbox_or_not
[ "$status" -eq 0 ] || fail "first run: status $status: $(cat err)"
n=$("$python" -c 'import json; print(len(json.load(open("results/students/gita/results.json"))["tests"]))')

name="first run"
grep -Eq "^gita +$n/$n\$" out || fail "several Python files: $(grep gita out)"
grep -Eq "^hana +$n/$n\$" out || fail "tests/ and the ignored folder: $(grep hana out)"
grep -q "^mistake no_last_separator: 2 students: $zoe, kim.cpp\$" out ||
    fail "the class's mistakes: $(grep mistake out)"
grep -q "^identical sources .*(worth a look, not a verdict): $zoe, kim.cpp\$" out ||
    fail "identical sources: $(grep identical out)"
grep -q '^not in the roster: kim.cpp, lou.cpp$' out || fail "entries without a row: $(cat out)"
grep -q '^in the roster, with no entry in the class folder: nobody$' out ||
    fail "rows without an entry: $(cat out)"
grep -q "^matched to the roster without its extension, once both are in Unicode's composed form (NFC): $zoe\$" out ||
    fail "the rule that matched: $(grep matched out)"
"$python" - "$n" <<'PY' || fail "the class's files: see above"
import csv, json, sys, re
n = int(sys.argv[1])
zoe = "Zoe\u0308.cpp"
whole = json.load(open("results/class.json", encoding="utf-8"))
assert whole["mistakes"] == {"no_last_separator": [zoe, "kim.cpp"]}, whole["mistakes"]
assert whole["identical"] == [[zoe, "kim.cpp"]], whole["identical"]
assert [s["student"] for s in whole["students"]] == [zoe, "gita", "hana", "kim.cpp", "lou.cpp"]
rows = list(csv.reader(open("results/grades.csv", newline="", encoding="utf-8")))
assert rows[0][:5] == ["student", "name", "id", "email", "score"], rows[0]
byname = {r[0]: r for r in rows[1:]}
assert byname[zoe][2:5] == ["1003", "zoe@example.org", "0"], byname[zoe]
assert byname["gita"][2:5] == ["1001", "gita@example.org", str(n)], byname["gita"]
assert byname["kim.cpp"][1:4] == ["", "", ""], byname["kim.cpp"]
canvas = list(csv.reader(open("canvas.csv", newline="", encoding="utf-8")))
assert canvas[0] == ["Student", "ID", "SIS User ID", "SIS Login ID", "Section", "hashtable-check"], canvas[0]
assert canvas[1] == ["Points Possible", "", "", "", "", str(n)], canvas[1]
# Canvas's own ID stays empty: the registrar's numbers are SIS User IDs.
# Every roster student has a row, in the roster's order.
assert canvas[2:] == [["Gita Rao", "", "1001", "gita@example.org", "", str(n)],
                      ["Hana Ito", "", "1002", "hana@example.org", "", str(n)],
                      ["Zo\u00eb Ng", "", "1003", "zoe@example.org", "", "0"],
                      ["No Body", "", "1009", "nobody@example.org", "", "0"]], canvas[2:]
page = open("results/index.html", encoding="utf-8").read()
section = page[page.index("The class's mistakes"):page.index("<section id=\"sessions\"")]
links = re.findall(r'href="#([^"]+)"', section)
assert len(links) == 4, links
for target in links:
    assert f'<tr id="{target}"' in page, target
PY
grep -q 'worth a look, and no verdict' results/index.html || fail "the page's identical sources"

# A late submission, and one that changed: only those two are graded.
name="late submissions"
cp "$here/class/bruno.c" class/mona.c
printf '// late, but the same program\n' >>class/lou.cpp
cp results/students/gita/report.txt gita-before.txt
grade >out 2>err || fail "status $?: $(cat err)"
[ "$(grep -Ec '^[^ ]+ +[0-9]+/[0-9]+' out)" = 2 ] || fail "graded again: $(cat out)"
grep -Eq "^mona\.c +$n/$n\$" out && grep -Eq '^lou\.cpp +0/' out || fail "$(cat out)"
grep -q '^4 results kept from the earlier run' out || fail "kept: $(cat out)"
grep -q '^6 students graded: 3 with full marks, 1 that does not compile$' out || fail "$(cat out)"
cmp -s gita-before.txt results/students/gita/report.txt || fail "a kept student's report changed"
[ "$(grep -c '^mona\.c,' results/grades.csv)" = 1 ] || fail "mona is not in grades.csv"

# --only grades the named students again, whatever changed.
name="--only"
grade --only gita hana >out 2>err || fail "status $?: $(cat err)"
[ "$(grep -Ec '^[^ ]+ +[0-9]+/[0-9]+' out)" = 2 ] || fail "graded: $(cat out)"
grep -q '^4 results kept' out || fail "kept: $(cat out)"
[ "$(($(wc -l <results/grades.csv) - 1))" = 6 ] || fail "grades.csv: $(cat results/grades.csv)"
grade --only nobody >out 2>err
[ $? -eq 2 ] && grep -q -- '--only nobody: the class folder class has no entry' err ||
    fail "a name not in the class: $(cat err)"
"$checker" "${sandbox[@]}" --class class --out fresh --only gita >out 2>err
[ $? -eq 2 ] && grep -q 'earlier run' err || fail "--only into a new folder: $(cat err)"

# Moodle's layout, and what a grade book and a class need to be given.
name="moodle"
grade --only gita --gradebook moodle moodle.csv --no-submission - >out 2>err || fail "status $?: $(cat err)"
printf '%s\r\n' "ID number,Email address,hashtable-check (out of $n)" "1001,gita@example.org,$n" \
    "1002,hana@example.org,$n" "1003,zoe@example.org,0" "1009,nobody@example.org,-" >expected.csv
cmp -s expected.csv moodle.csv || fail "moodle.csv: $(diff expected.csv moodle.csv)"
name="usage errors"
mkdir twice
printf '4\nab\n' >twice/worked_example_cat_act.in
while IFS='|' read -r words message; do
    read -ra words <<<"$words"
    "$checker" --no-sandbox --class class --out results "${words[@]}" >out 2>err
    [ $? -eq 2 ] && grep -qF -- "$message" err || fail "${words[*]}: $(cat err)"
done <<'CASES'
--gradebook canvas x.csv|--gradebook needs --roster
--roster roster.csv --gradebook canvas x.csv --gradebook canvas y.csv --sis-user-id id|--gradebook canvas is given twice: one file for each platform in one run
--roster roster.csv --gradebook canvas x.csv|--gradebook canvas matches students by Canvas's own ID (a roster column named canvas id), by SIS User ID or by SIS Login ID: name the roster's columns that hold them with --sis-user-id COLUMN or --sis-login-id COLUMN
--roster roster.csv --gradebook canvas x.csv --sis-login-id mail|--sis-login-id mail: the roster has no column of that name
--roster roster.csv --gradebook blackboard x.csv|--gradebook needs canvas or moodle, then a file name, not blackboard x.csv
--sessions twice|two sessions are named worked_example_cat_act: the built-in session worked_example_cat_act and twice/worked_example_cat_act.in
CASES

# A folder of several Python files runs the one its .hashtable-check-entry
# names, else --entry's, else main.py, else the only one with a main guard,
# else the only one no other imports; where none is found, it says what to
# do. A class-wide --entry that one student lacks leaves that student to
# the other rules.
name="Python entry"
mkdir -p py/ola py/pia py/quinn py/rosa
cp "$here/class/chen.py" py/ola/dialogue.py
printf 'print("not this one")\n' >py/ola/other.py
cp "$here/class/chen.py" py/pia/helpers.py
printf 'from helpers import *  # the dialogue runs as it is imported\n' >py/pia/app.py
cp "$here/class/chen.py" py/quinn/lib.py
printf 'import sys\nif __name__ == '"'"'__main__'"'"':\n    import lib\n' >py/quinn/run.py
printf 'print("a tool of its own")\n' >py/quinn/tool.py
cp "$here/class/chen.py" py/rosa/dialogue.py
printf 'print("not this one")\n' >py/rosa/main.py
printf 'dialogue.py\n' >py/rosa/.hashtable-check-entry
# One that names none of its files, with a byte a terminal would obey.
mkdir py/sven
cp py/ola/* py/sven/
printf 'gone\033[2J.py\n' >py/sven/.hashtable-check-entry
"$checker" "${sandbox[@]}" --class py --out py-results >out 2>err
grep -Eq '^ola +0/[0-9]+  cannot run: py/ola holds 2 Python files, no main.py, 0 with a main guard and 2 that no other imports: name the one that runs in the submission.s .hashtable-check-entry or with --entry NAME$' out ||
    fail "none found: $(cat out err)"
for student in pia quinn rosa; do
    grep -Eq "^$student +$n/$n\$" out || fail "$student: $(grep "^$student" out) $(cat err)"
done
grep -q '^sven  *0/[0-9]*  cannot run: py/sven holds 2 Python files, and its .hashtable-check-entry names "gone\\x1B\[2J.py", which is not one of them$' out ||
    fail "an entry file that names none: $(grep -a '^sven' out | od -c | head -3)"
"$checker" "${sandbox[@]}" --class py --out py-results --entry dialogue.py >out 2>err
for student in ola pia quinn rosa; do
    grep -Eq "^$student +$n/$n\$" out || fail "--entry, $student: $(grep "^$student" out) $(cat err)"
done

# The script of "python3 SCRIPT" is readable in the sandbox.
if [ "${#sandbox[@]}" -eq 0 ]; then
    name="script after --"
    (cd "$here/class" && "$checker" --sandbox --gradescope "$work/script.json" -- "$python" chen.py) \
        >out 2>err || fail "python3 chen.py: status $?: $(head -n 8 out; cat err)"
fi

# While a class is graded, each student to be graded already has a
# results.json that says it is pending.
name="pending in a class"
mkdir slow
printf 'import time\ntime.sleep(30)\n' >slow/sleeper.py
"$checker" "${sandbox[@]}" --class slow --out slow-results --time-limit 1 --student-budget 1 -j 1 \
    >/dev/null 2>&1 &
grading=$!
for _ in $(seq 50); do
    grep -qs pending slow-results/students/sleeper.py/results.json && break
    sleep 0.1
done
grep -qs '"output": "pending: not graded yet' slow-results/students/sleeper.py/results.json ||
    fail "no pending results.json while grading: $(head -c 300 slow-results/students/sleeper.py/results.json)"
wait "$grading" || fail "the slow class: status $?"
! grep -q pending slow-results/students/sleeper.py/results.json || fail "still pending once graded"

# A student may bear the name of a class file: it is graded like any other,
# and the class's files stay the class's.
name="a student named like a class file"
mkdir -p named/grades.csv named/index.html
cp "$here/class/alice/"* named/grades.csv/
cp "$here/class/alice/"* named/index.html/
"$checker" "${sandbox[@]}" --class named --out named-results >out 2>err ||
    fail "status $?: $(cat err)"
head -n 1 named-results/grades.csv | grep -q '^student,' || fail "grades.csv: $(head -c 200 named-results/grades.csv)"
grep -q '<title>' named-results/index.html || fail "no class page"
grep -q '^grades.csv  *[0-9]*/[0-9]*$' out && grep -q '^index.html  *[0-9]*/[0-9]*$' out ||
    fail "the two were not graded: $(cat out)"
[ -s named-results/students/index.html/report.html ] || fail "index.html's own page"

# Other settings are other results: nothing is kept.
name="other settings"
grade --env GRADING_TERM=2 >out 2>err || fail "status $?: $(cat err)"
! grep -q 'kept' out || fail "a result of other settings was kept: $(cat out)"

exit $((failures > 0))
