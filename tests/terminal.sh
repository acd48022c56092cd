#!/usr/bin/env bash
# Drives the program in a real terminal (tmux): every prompt must be on the
# screen before the program waits for the answer, a refused size is answered
# and asked again, and Ctrl-D at the key prompt ends the run with status 0.
# Usage: terminal.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
socket="$work/tmux.socket"
tmux() { command tmux -S "$socket" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null; rm -rf "$work"' EXIT

# Waits until the screen holds every line given (each matched whole, without
# trailing blanks), or fails.
expect_screen() {
    for _ in $(seq 100); do
        tmux capture-pane -p -J -t test | sed "s/ *$//" >"$work/screen"
        local all=1
        for line in "$@"; do grep -qxF -- "$line" "$work/screen" || all=0; done
        [ "$all" -eq 1 ] && return 0
        sleep 0.1
    done
    echo "FAIL: the screen never showed: $*"
    echo "--- screen:"
    cat "$work/screen"
    exit 1
}

export TERM=xterm
tmux new-session -d -s test -x 200 -y 50 \
    "'$program' 2>&1; echo \"exit status \$?\"; sleep 60"

expect_screen 'Hash Table - Linear Probing (Practice - solved)' \
    'Enter an INTEGER SIZE for your hash table (M):'
tmux send-keys -t test 'ten' Enter
expect_screen 'Enter an INTEGER SIZE for your hash table (M): ten' \
    'hashtable: table size refused: input that is not a whole number; enter a whole number from 1 to 2147483647' \
    'Enter an INTEGER SIZE for your hash table (M):'
tmux send-keys -t test '10' Enter
expect_screen 'Your hash function will create values from zero to 9' \
    'Enter a key word to insert:'
tmux send-keys -t test 'cat' Enter
expect_screen 'Enter a key word to insert: cat' 'Your key word hashed to 7' \
    ', , , , , , , cat, , ,' 'Table load factor = 0.1'
tmux send-keys -t test 'act' Enter
expect_screen 'COLLISION - act collides with cat' \
    'probing after collision 1 with slobe = 5...' \
    ', , act, , , , , cat, , ,' 'Table load factor = 0.2'
# The prompt of the third turn must be waiting on screen before Ctrl-D.
[ "$(grep -c '^Enter a key word to insert:' "$work/screen")" -eq 3 ] ||
    expect_screen 'Enter a key word to insert:'
tmux send-keys -t test C-d
expect_screen 'exit status 0'
echo "terminal session passed"
