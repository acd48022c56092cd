#!/usr/bin/env bash
# Regrades that lose nothing: a class graded, then again unchanged, gives
# the same class files byte for byte, though every result is now read back
# from its record; --only, with the class's settings or with others, grades
# the named student again and keeps the class whole, the others' parts of
# every file byte for byte the same; the settings a kept student was graded
# under are named.
# Usage: regrade.sh CHECKER
set -u
checker=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cd "$work"

mkdir class
cp -r "$here/class/alice" "$here/class/bruno.c" "$here/class/chen.py" "$here/class/dana.cpp" \
    "$here/class/emil.cpp" class/
# A failure no hint explains: what its transcript shows is said instead.
printf 'print("Hash table")\nprint("no")\n' >class/fay.py
printf 'entry,id,email\r\nalice,1001,alice@example.org\r\nemil,1005,emil@example.org\r\n' >roster.csv

sandbox=()
grade() { "$checker" "${sandbox[@]}" --class class --out results --roster roster.csv \
    --gradebook canvas canvas.csv --sis-user-id id "$@"; }
grade_in_sandbox_or_not
[ "$status" -eq 0 ] || fail "first run: status $status: $(cat err)"
files=(grades.csv junit.xml class.json index.html)
keep() {
    mkdir "$1"
    for file in "${files[@]}"; do cp "results/$file" "$1/"; done
    cp canvas.csv "$1/"
}
keep fresh

# Unchanged: every result is kept, and every class file is the same.
name="unchanged"
grade >out 2>err || fail "status $?: $(cat err)"
grep -q '^6 results kept from the earlier run' out || fail "not all kept: $(cat out)"
for file in "${files[@]}" canvas.csv; do
    [ "$file" = canvas.csv ] && made=canvas.csv || made="results/$file"
    cmp -s "fresh/$file" "$made" || fail "$file differs once read back: $(diff "fresh/$file" "$made" | head -c 600)"
done

# --only: the student named is graded again, and every other student's part
# of every file is what it was.
same_but() {
    "$python" - "$1" "$2" "$3" <<'PY'
import csv, json, sys
import xml.etree.ElementTree as ET
before, after, again = sys.argv[1], sys.argv[2], sys.argv[3]
def students(folder):
    return {s["student"]: s for s in json.load(open(folder + "/class.json"))["students"]}
old, new = students(before), students(after)
assert sorted(old) == sorted(new), (sorted(old), sorted(new))
for name in old:
    # Whether a kept result's settings are this run's is the run's to say.
    old[name].pop("other_settings"), new[name].pop("other_settings")
    if name != again:
        assert old[name] == new[name], name
def suites(folder):
    return {s.get("name"): ET.tostring(s) for s in ET.parse(folder + "/junit.xml").getroot()}
old, new = suites(before), suites(after)
assert sorted(old) == sorted(new)
for name in old:
    if name != again:
        assert old[name] == new[name], name
PY
}
name="--only"
grade --only emil.cpp >out 2>err || fail "status $?: $(cat err)"
grep -q '^5 results kept from the earlier run' out || fail "kept: $(cat out)"
same_but fresh results emil.cpp || fail "class.json or junit.xml of the others changed"
for file in grades.csv canvas.csv; do
    [ "$file" = canvas.csv ] && made=canvas.csv || made="results/$file"
    cmp -s "fresh/$file" "$made" || fail "$file: $(diff "fresh/$file" "$made")"
done
rm -r fresh && keep fresh
grade >out 2>err || fail "status $?: $(cat err)"
for file in "${files[@]}"; do
    cmp -s "fresh/$file" "results/$file" || fail "$file after --only, then kept: $(diff "fresh/$file" "results/$file" | head -c 600)"
done

# --only under other settings keeps the others, and says under which.
name="--only under other settings"
grade --only chen.py --env GRADING_TERM=2 >out 2>err || fail "status $?: $(cat err)"
grep -q '^5 results kept from the earlier run' out || fail "kept: $(cat out)"
grep -q '^kept as graded under other settings (grade them again with --only): alice, bruno.c, dana.cpp, emil.cpp, fay.py$' out ||
    fail "other settings: $(cat out)"
same_but fresh results chen.py || fail "class.json or junit.xml of the others changed"
"$python" - <<'PY' || fail "class.json: the settings"
import json
students = {s["student"]: s for s in json.load(open("results/class.json"))["students"]}
assert len(students) == 6, sorted(students)
assert students["chen.py"]["other_settings"] is False and "--env GRADING_TERM=2" in students["chen.py"]["settings"]
assert students["alice"]["other_settings"] is True and "GRADING_TERM" not in students["alice"]["settings"]
PY

# A student with no result to keep, one come since, is graded too: --only
# never leaves anyone out of the class's files.
name="--only with a new student"
cp class/bruno.c class/gus.c
grade --only chen.py >out 2>err || fail "status $?: $(cat err)"
grep -Eq '^gus\.c +[0-9]+/[0-9]+$' out || fail "gus.c was not graded: $(cat out)"
grep -q '^7 students graded' out || fail "the class is not whole: $(cat out)"
[ "$(grep -c '^gus\.c,' results/grades.csv)" = 1 ] || fail "gus.c is not in grades.csv"

exit $((failures > 0))
