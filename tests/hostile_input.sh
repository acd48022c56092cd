#!/usr/bin/env bash
# Hostile input, one row per case: the program must answer each with a clear
# refusal or a working table, with the right exit status, and never crash,
# hang or abort.
# Usage: hostile_input.sh PROGRAM [SANITIZED]
set -u
program=$1
# A program built with AddressSanitizer cannot run under an address-space
# limit: the cases that need one are left out there.
sanitized=${2:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

banner='Hash Table - Linear Probing (Practice - solved)'
refused='hashtable: table size refused'
no_size='hashtable: end of input before a table size was given'
ending=$'\nEnter a key word to insert: \n'

big_word() { head -c 5000000 /dev/zero | tr '\0' 'w'; }
export -f big_word

# name | shell command that writes the input | status | text that standard
# output must hold | text that standard error must hold ('' for empty) |
# address-space limit in bytes (none when absent)
cases=(
    "not_a_number|printf 'ten\n'|1|$banner|$refused: input that is not a whole number"
    "zero|printf '0\n'|1||$refused: 0;"
    "negative|printf -- '-7\n'|1||$refused: -7;"
    "just_above_32_bits|printf '2147483648\n'|1||$refused: a number above 2147483647"
    "eleven_digits|printf '99999999999\n'|1||$refused: a number above 2147483647"
    "largest_size|printf '2147483647\n5\ncat\n'|0|Table load factor = 0.2|$refused: not enough memory for 2147483647 buckets|$((512 << 20))"
    "size_beyond_the_address_space|printf '100000000\n5\ncat\n'|0|Table load factor = 0.2|$refused: not enough memory for 100000000 buckets|$((300 << 20))"
    "empty_input|true|1|(M): |$no_size"
    "only_whitespace|printf ' \t\n\v\f\r\n'|1||$no_size"
    "several_megabyte_word|{ printf '3\n'; big_word; printf '\nend\n'; }|0|Table load factor = 0.666667|"
    "zero_and_ff_bytes|printf '4\n\0a\0 \377\376 x\n'|0|Table load factor = 0.75|"
    "crlf_line_ends|printf '4\r\ncat\r\nact\r\n'|0|Table load factor = 0.5|"
    "tabs_and_vertical_tabs|printf '\t4\v\tcat\v\vact\f'|0|Table load factor = 0.5|"
    "sign_without_digits|printf -- '-\n+\n2\n'|0|zero to 1|$refused: input that is not a whole number"
    "size_then_end_of_input|printf '7'|0|zero to 6$ending|"
)

failures=0
tried=0
for row in "${cases[@]}"; do
    IFS='|' read -r name make_input want_status want_out want_err limit <<<"$row"
    run=("$program")
    if [ -n "$limit" ]; then
        [ "$sanitized" = 1 ] && continue
        run=(prlimit "--as=$limit" "$program")
    fi
    tried=$((tried + 1))
    bash -c "$make_input" >"$work/in"
    timeout 60 "${run[@]}" <"$work/in" >"$work/out" 2>"$work/err"
    status=$?
    problem=""
    if [ "$want_status" = ANY ]; then
        # A working table or a clear refusal, but no crash or abort.
        if [ "$status" -ne 0 ] && { [ "$status" -ne 1 ] || ! grep -q "$refused" "$work/err"; }; then
            problem="status $status without a refusal"
        fi
    elif [ "$status" -ne "$want_status" ]; then
        problem="status $status, expected $want_status"
    fi
    if [ -n "$want_out" ] && ! grep -qF -- "$want_out" "$work/out"; then
        [[ "$want_out" == *$'\n'* ]] && [ "$(tail -c ${#want_out} "$work/out"; echo .)" = "$want_out." ] ||
            problem="$problem; standard output lacks '$want_out'"
    fi
    if [ -n "$want_err" ]; then
        grep -qF -- "$want_err" "$work/err" || problem="$problem; standard error lacks '$want_err'"
    elif [ "$want_status" != ANY ] && [ -s "$work/err" ]; then
        problem="$problem; unexpected standard error: $(head -c 300 "$work/err")"
    fi
    if ! head -c ${#banner} "$work/out" | grep -qxF "$banner"; then
        problem="$problem; no banner"
    fi
    [ -n "$problem" ] && { echo "FAIL [$name]: $problem"; failures=$((failures + 1)); }
done

# Keys are written whole: the megabyte word and the zero bytes come back.
printf '1\n%s\n' "$(big_word)" | "$program" >"$work/out" 2>/dev/null
[ "$(grep -xE 'w+, ' "$work/out" | wc -c)" -eq 5000003 ] ||
    { echo "FAIL [big_word_listed]: the word is not listed whole"; failures=$((failures + 1)); }
tried=$((tried + 1))
printf '2\na\0b\n' | "$program" | grep -q $'a\x00b, , \|, a\x00b, ' -a ||
    { echo "FAIL [zero_byte_listed]: the zero byte is not listed"; failures=$((failures + 1)); }
tried=$((tried + 1))

# Standard input closed, and standard input that cannot be read.
tried=$((tried + 2))
"$program" <&- >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] && grep -q '^hashtable: ' "$work/err" ||
    { echo "FAIL [closed_stdin]: status $status"; failures=$((failures + 1)); }
"$program" </ >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] && grep -qx 'hashtable: cannot read the table size' "$work/err" ||
    { echo "FAIL [unreadable_stdin]: status $status"; failures=$((failures + 1)); }

# Standard output that cannot be written: status 1 and a message, no loop.
for input in '' '1\na b c\n' '10 cat act dog hello\n'; do
    tried=$((tried + 1))
    printf "$input" | timeout 20 "$program" >/dev/full 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && grep -qx 'hashtable: cannot write to standard output' "$work/err" ||
        { echo "FAIL [dev_full '$input']: status $status"; failures=$((failures + 1)); }
    tried=$((tried + 1))
    printf "$input" | timeout 20 "$program" >&- 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && grep -qx 'hashtable: cannot write to standard output' "$work/err" ||
        { echo "FAIL [closed_stdout '$input']: status $status"; failures=$((failures + 1)); }
done

# A reader that leaves early: the program must end, not hang.
tried=$((tried + 1))
printf '1\na b c d e f g\n' | timeout 20 "$program" | head -c 100 >/dev/null
status=${PIPESTATUS[1]}
[ "$status" -ne 124 ] || { echo "FAIL [early_reader]: hung"; failures=$((failures + 1)); }

echo "$tried hostile cases tried, $failures failed"
[ "$failures" -eq 0 ]
