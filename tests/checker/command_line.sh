#!/usr/bin/env bash
# The checker's command line: exit statuses, the report's last line, its order
# under -j, teachers' sessions, JSON and refusals of bad usage.
# Usage: command_line.sh CHECKER HASHTABLE STUDENT [SANITIZED]
set -u
# Programs built with AddressSanitizer need far more address space than the
# checker gives a candidate by default.
limit=()
[ "${4:-0}" = 1 ] && limit=(--memory-limit 0)
check() { "$checker" "${limit[@]}" "$@"; }
checker=$1
hashtable=$2
student=$3
source "$(dirname "$0")/../common.sh"

# The project's own program passes every session, strictly too.
check "$hashtable" >"$work/out" 2>"$work/err" || fail "own program: status $?"
[ "$(tail -n 1 "$work/out")" = "25 passed, 0 failed" ] || fail "own program: $(tail -n 1 "$work/out")"
check --strict -j 3 -- "$hashtable" >"$work/out" 2>&1 || fail "own program, strict: status $?"
[ "$(tail -n 1 "$work/out")" = "29 passed, 0 failed" ] || fail "own program, strict: $(tail -n 1 "$work/out")"

# A failing candidate: status 1, the same report whatever -j, and JSON.
check -j 1 "$student" slope >"$work/one" 2>&1
[ $? -eq 1 ] || fail "failing candidate: status not 1"
check -j 8 --json "$work/report.json" "$student" slope >"$work/eight" 2>&1
cmp -s "$work/one" "$work/eight" || fail "the report depends on -j"
# --timings adds its table to standard error and changes nothing else.
check --timings "$student" slope >"$work/timed" 2>"$work/timings"
[ $? -eq 1 ] || fail "--timings: status not 1"
cmp -s "$work/one" "$work/timed" || fail "--timings changes the report"
for phase in sessions start waits judging wall; do
    grep -q "^$phase " "$work/timings" || fail "--timings names no $phase: $(cat "$work/timings")"
done
grep -q '^FAIL  worked_example_cat_act: wrong_output$' "$work/one" || fail "no failed session in the report"
grep -q "^      rerun: printf '10\\\\ncat\\\\nact\\\\n' | $student slope$" "$work/one" ||
    fail "no rerun command: $(grep rerun "$work/one" | head -1)"
# One block for the sessions with the same difference, which names them once
# and lists none of them again on a line of its own; the legend once.
[ "$(grep -c '^FAIL  ' "$work/one")" -eq 1 ] || fail "not one block for one mistake"
grep -q '^      the same mistake in 16 more sessions: ' "$work/one" ||
    fail "the block does not name its sessions: $(cat "$work/one")"
[ "$(grep -c '"\$" is a line end' "$work/one")" -eq 1 ] || fail "the legend is not shown once"
if command -v python3 >/dev/null; then
    python3 - "$work/report.json" <<'PY' || fail "JSON: $(head -c 300 "$work/report.json")"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["passed"] == 8 and report["failed"] == 17, report
assert report["checker_version"] and report["sandboxed"] is False
first = report["sessions"][0]
assert first["name"] == "worked_example_cat_act" and first["outcome"] == "wrong_output"
assert first["line"] == 10 and first["column"] == 34 and first["line_kind"] == "probe_trace"
assert first["hint_id"] == "slope_spelling"
assert first["expected_line"] == "probing after collision 1 with slobe = 5...\n"
assert first["got_line"] == "probing after collision 1 with slope = 5...\n"
assert first["input"] == ["10\n", "cat\n", "act\n"], first["input"]
assert first["rerun"].endswith("slope") and first["stderr"] == ""
assert first["ending"] == "then exit status 0", first["ending"]
budgets = {s["name"]: s["cpu_budget_seconds"] for s in report["sessions"]}
assert set(budgets.values()) == {5.0}, budgets
PY
fi

# The checker's options are read wherever they stand before a "--"; after it,
# every word goes to the program.
check "$student" slope --json "$work/after.json" >/dev/null 2>&1
[ -s "$work/after.json" ] || fail "--json after the program wrote no file"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/args"\nexec "%s"\n' "$work" "$hashtable" >"$work/echo-args"
chmod +x "$work/echo-args"
check -j 4 -- "$work/echo-args" --json "$work/never.json" >/dev/null 2>&1 || fail "-- then an option: status $?"
[ ! -e "$work/never.json" ] && [ "$(sort -u "$work/args")" = $'--json\n'"$work/never.json" ] ||
    fail "after --, --json did not go to the program: $(sort -u "$work/args" | head -3)"

# Every run gets PATH, HOME and LANG=C and nothing else of the checker's
# environment, unless --env adds it: a Python program that never flushes fails
# even where the checker's own environment makes Python unbuffered.
if command -v python3 >/dev/null; then
    solution=$(dirname "$0")/solution.py
    check "$solution" >/dev/null 2>&1 || fail "the Python solution does not pass"
    PYTHONUNBUFFERED=1 check "$solution" unflushed >"$work/out" 2>&1
    [ $? -eq 1 ] && grep -q 'hint (prompt_not_flushed)' "$work/out" ||
        fail "PYTHONUNBUFFERED=1 of the checker reached the program: $(tail -n 1 "$work/out")"
    check --env PYTHONUNBUFFERED=1 "$solution" unflushed >/dev/null 2>&1 ||
        fail "--env PYTHONUNBUFFERED=1 did not reach the program"
    # The same in the sandbox, where this machine can make one.
    check --sandbox --env PYTHONUNBUFFERED=1 "$solution" unflushed >"$work/out" 2>&1
    status=$?
    [ "$status" -eq 0 ] || grep -q 'cannot make a sandbox' "$work/out" ||
        fail "--env in the sandbox: status $status, $(tail -n 2 "$work/out")"
fi

# A built-in session's input, to rerun it by hand.
[ "$("$checker" --input-of worked_example_cat_act)" = $'10\ncat\nact' ] || fail "--input-of"

# A teacher's sessions run after the built-in ones; a refused size is left open.
mkdir "$work/sessions"
printf '7\nzebra\n' >"$work/sessions/b_zebra.in"
printf 'seven\n7\nok\n' >"$work/sessions/a_refused_size.in"
check --sessions "$work/sessions" "$hashtable" >"$work/out" 2>&1 || fail "teacher sessions: status $?"
[ "$(tail -n 1 "$work/out")" = '27 passed, 0 failed' ] &&
    tail -n 2 "$work/out" | head -n 1 | grep -q ', a_refused_size, b_zebra$' ||
    fail "teacher sessions: $(tail -n 3 "$work/out")"

# A teacher's session of a large transcript gets a CPU budget in proportion,
# shown in the JSON: 2,000 words in 10,001 buckets make 49 MB, twice what the
# limit covers.
mkdir "$work/large"
{ echo 10001; for i in $(seq 2000); do echo "w$i"; done; } >"$work/large/many_words.in"
check --sessions "$work/large" --json "$work/large.json" "$hashtable" >/dev/null 2>&1 ||
    fail "large teacher session: status $?"
if command -v python3 >/dev/null; then
    python3 - "$work/large.json" <<'PY' || fail "large session budget: see above"
import json, sys
large = json.load(open(sys.argv[1]))["sessions"][-1]
assert large["name"] == "many_words" and large["outcome"] == "passed", large
assert 8 < large["cpu_budget_seconds"] < 11, large["cpu_budget_seconds"]
PY
fi

# Children left behind holding the output do not keep the checker waiting.
start=$(date +%s)
check -j 4 "$student" leaves-children >"$work/out" 2>&1 || fail "leaves-children: status $?"
[ $(($(date +%s) - start)) -lt 4 ] || fail "leaves-children: the checker waited for them"

# Usage errors and programs that cannot be started: status 2, a message on
# standard error, and no report.
printf 'x' >"$work/not_executable"
for args in "" "--time-limit" "--time-limit 0 $hashtable" "--time-limit 0.05 $hashtable" \
    "--env NOEQUALS $hashtable" "$hashtable --bogus" "-j 0 $hashtable" "--bogus $hashtable" \
    "$work/missing" "$work/not_executable" "no-such-program-on-path" "--sessions $work/none $hashtable"; do
    # shellcheck disable=SC2086
    "$checker" $args >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && [ ! -s "$work/out" ] && grep -q '^hashtable-check: ' "$work/err" ||
        fail "'$args': status $status, stdout $(head -c 100 "$work/out")"
done

# Slips in naming SUBMISSION: each message says what is wrong and what to do.
printf 'int main() {}\n' >"$work/prog.CPP"
printf 'words\n' >"$work/prog.txt"
printf 'echo hello\n' >"$work/no-interpreter"
chmod +x "$work/no-interpreter"
while IFS='|' read -r args said; do
    # shellcheck disable=SC2086
    "$checker" $args >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && grep -q -- "$said" "$work/err" ||
        fail "'$args': status $status, $(cat "$work/err")"
done <<EOF
|no SUBMISSION given
$work/prog.CPP|rename it $work/prog.cpp
$work/prog.txt|chmod +x $work/prog.txt
$work/no-interpreter|without a "#!" line
EOF

# A Python syntax error is one compile_error, as for C++, and leaves no
# compiled file beside the script.
if command -v python3 >/dev/null; then
    mkdir "$work/py"
    printf 'print("Hash Table"\n' >"$work/py/broken.py"
    check "$work/py/broken.py" >"$work/out" 2>&1
    status=$?
    [ "$status" -eq 1 ] && [ "$(grep -c '^FAIL' "$work/out")" -eq 1 ] &&
        grep -q '^FAIL  compiles: compile_error' "$work/out" && grep -q 'SyntaxError' "$work/out" ||
        fail "Python syntax error: status $status, $(head -n 5 "$work/out")"
    [ -z "$(ls -A "$work/py" | grep -v '^broken.py$')" ] || fail "files beside the script: $(ls -A "$work/py")"
fi

# The rerun line of a source builds it first.
sed 's/slobe/slope/' "$(dirname "$0")/textbook.cpp" >"$work/tb.cpp"
check "$work/tb.cpp" >"$work/out" 2>&1
grep -qF "      rerun: b=\$(mktemp -d) && c++ -std=c++17 -O2 -o \"\$b\"/tb $work/tb.cpp && printf '10\\ncat\\nact\\n' | \"\$b\"/tb" "$work/out" ||
    fail "the rerun line of a source: $(grep -m 1 rerun "$work/out")"

"$checker" --help | grep -q -- '--sandbox' || fail "--help does not name the sandbox"

# Every hint id is explained in the manual page.
man=$(dirname "$0")/../../man/hashtable-check.1
"$checker" --hints | while read -r id _; do
    grep -q "^\.B $id\$" "$man" || echo "$id"
done >"$work/undocumented"
[ ! -s "$work/undocumented" ] || fail "hint ids not in the manual page: $(cat "$work/undocumented")"

# A program in this folder, named without ./: what to type.
cp "$student" "$work/good"
(cd "$work" && "$checker" good) 2>"$work/err" >/dev/null
grep -q 'did you mean ./good?' "$work/err" || fail "no ./ advice: $(cat "$work/err")"

# A JSON file that cannot be written is found before any session runs: the
# program, which leaves a mark when it starts, is never started.
printf '#!/bin/sh\ntouch "%s/started"\n' "$work" >"$work/marks"
chmod +x "$work/marks"
"$checker" --json /nonexistent/report.json "$work/marks" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -q 'cannot write /nonexistent/report.json' "$work/err" ||
    fail "unwritable JSON: status $status, $(cat "$work/err")"
[ ! -e "$work/started" ] || fail "unwritable JSON found only after the runs"
"$checker" --version | grep -qE '^hashtable-check [0-9]+\.[0-9]+' || fail "--version"

[ "$failures" -eq 0 ]
