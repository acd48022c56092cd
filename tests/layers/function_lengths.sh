#!/usr/bin/env bash
# No function of the checker or the program is longer than LIMIT lines
# (default 80), counted from its name to its closing brace, as ctags finds
# them. Tables are data, not functions, and are not counted.
# Usage: function_lengths.sh SOURCE_DIR [LIMIT]
set -euo pipefail
root=$1 limit=${2:-80}
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
    echo "universal-ctags is not installed: skipped"
    exit 77
fi
cd "$root"
long=$(ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x \
            --_xformat='%{line} %{end} %N %F' checker src |
       awk -v limit="$limit" '$2 - $1 + 1 > limit { print $4 ":" $1 ": " $3 " has " $2 - $1 + 1 " lines" }' |
       sort)
if [ -n "$long" ]; then
    echo "functions over $limit lines:"
    echo "$long"
    exit 1
fi
echo "no function over $limit lines"
