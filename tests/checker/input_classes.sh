#!/usr/bin/env bash
# The default battery against the reading stand-ins: each one that gets a
# class of input wrong fails the session that holds it; each right way of
# reading (a word, a line or a byte at a time, and Python's lines) passes
# every session, and teacher's sessions that end without a line end.
# Usage: input_classes.sh CHECKER READER SOLUTION_PY [SANITIZED]
set -u
checker=$1
reader=$2
solution=$3
limit=()
[ "${4:-0}" = 1 ] && limit=(--memory-limit 0)
source "$(dirname "$0")/../common.sh"
check() { "$checker" --no-sandbox --no-shrink "${limit[@]}" "$@"; }

# Sessions a teacher may write, each ending without a line end.
mkdir "$work/endings"
printf '7\ncat\n  ' >"$work/endings/ends_in_a_blank.in"
printf '7\ncat dog' >"$work/endings/ends_in_a_word.in"
printf '7\ncat\t' >"$work/endings/ends_in_a_tab.in"
printf '7' >"$work/endings/a_lone_size.in"
printf '7\n\ncat\n\n' >"$work/endings/ends_in_empty_lines.in"

right() {
    check --sessions "$work/endings" -- "$@" >"$work/out" 2>&1 ||
        fail "$* fails: $(grep '^FAIL' "$work/out" | head -3) $(tail -n 1 "$work/out")"
}
right "$reader" word
right "$reader" line
right "$reader" char
command -v python3 >/dev/null && right python3 "$solution"

# One that reads all its input before its first prompt still reads ahead.
check -- "$reader" reads-ahead >"$work/out" 2>&1
[ $? -eq 1 ] && grep -q '^      hint (prompt_not_flushed)' "$work/out" ||
    fail "reading ahead: $(grep -E '^FAIL|hint' "$work/out" | head -2)"

# MODE SESSION: the stand-in in MODE fails SESSION.
while read -r mode session; do
    [ -n "$mode" ] || continue
    if [ "$mode" = str-split ]; then
        command -v python3 >/dev/null || continue
        check --json "$work/out.json" -- python3 "$solution" str-split >"$work/out" 2>&1
    else
        check --json "$work/out.json" -- "$reader" "$mode" >"$work/out" 2>&1
    fi
    status=$?
    # A block names the first of its sessions and lists the rest: the JSON
    # tells each session's outcome.
    [ "$status" -eq 1 ] && python3 -c '
import json, sys
sessions = json.load(open(sys.argv[1]))["sessions"]
sys.exit(not any(s["name"] == sys.argv[2] and s["outcome"] != "passed" for s in sessions))
' "$work/out.json" "$session" ||
        fail "$mode passes $session (status $status): $(grep '^FAIL' "$work/out" | head -3)"
done <<'CASES'
split-at-space separators_and_blank_lines
split-at-each-space separators_and_blank_lines
stops-at-empty-line separators_and_blank_lines
no-vt-ff separators_and_blank_lines
keeps-cr crlf_file_and_size_line_forms
unicode-spaces bytes_that_are_not_separators
str-split bytes_that_are_not_separators
cut-at-zero bytes_that_are_not_separators
key-as-format digits_and_punctuation
drops-unended-line crlf_file_and_size_line_forms
last-word-at-eof crlf_file_and_size_line_forms
short-buffer long_word
size-digits-only crlf_file_and_size_line_forms
size-first-line crlf_file_and_size_line_forms
size-whole-token crlf_file_and_size_line_forms
CASES
[ "$failures" -eq 0 ]
