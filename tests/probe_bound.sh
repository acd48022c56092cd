#!/usr/bin/env bash
# The probe bound: runs whose transcripts hold 9,999 trace lines per refused
# word, checked by shape instead of stored.
# Usage: probe_bound.sh PROGRAM
set -u
program=$1
source "$(dirname "$0")/common.sh"

# Each case: a name, the input, the number of refused words, the last line
# before the final prompt.
cases=(
    "slope_cycles_over_taken_buckets|10 cat act dog hello x|1|Table load factor = 0.4"
    "one_bucket_refuses_every_later_word|1 a b c|2|Abort infinite loop in hash table"
    "slope_divides_size|5 cat act|1|Abort infinite loop in hash table"
    "full_table|3 dog dog dog dog|1|Abort infinite loop in hash table"
)

for row in "${cases[@]}"; do
    IFS='|' read -r name input refused last_line <<<"$row"
    printf '%s\n' "$input" | "$program" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ -s "$work/err" ] && fail "unexpected standard error: $(head -c 200 "$work/err")"

    # Every refused word: collisions 1 to 9999 in order, then the abort line
    # right after the 9999th, and neither a listing nor a load factor.
    awk -v refused="$refused" '
        expect_empty { if ($0 != "") bad = "listing after abort at line " NR; expect_empty = 0 }
        /^probing after collision / {
            n = $4 + 0
            if (n != (n == 1 ? 1 : last + 1)) bad = "trace out of order at line " NR
            last = n
        }
        /^Abort infinite loop in hash table$/ {
            if (last != 9999) bad = "abort after collision " last
            aborts++
            expect_empty = 1
        }
        END {
            if (bad == "" && aborts != refused) bad = "aborts " aborts ", expected " refused
            if (bad != "") { print bad; exit 1 }
        }
    ' "$work/out" || fail "trace shape"

    # The last completed line before the final, empty prompt line.
    got=$(tail -n 3 "$work/out" | head -n 1)
    [ "$got" = "$last_line" ] || fail "last line '$got', expected '$last_line'"
    ending=$'\n\nEnter a key word to insert: \n'
    [ "$(tail -c ${#ending} "$work/out"; echo .)" = "$ending." ] ||
        fail "does not end with the empty final prompt line"
done

# The refused word leaves the table as it was: x is listed beside the three
# earlier words only.
printf '10 cat act dog hello x\n' | "$program" >"$work/out" 2>&1
grep -qx 'x, , act, , dog, , , cat, , , ' "$work/out" ||
    { name=table_unchanged; fail "listing after the refused word"; }

[ "$failures" -eq 0 ] && echo "all ${#cases[@]} probe bound cases passed"
[ "$failures" -eq 0 ]
