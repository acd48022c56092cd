#!/usr/bin/env bash
# Every branch of the reference's reading and hashing (src/dialogue.cpp,
# src/hashing.cpp) is taken by the default battery, measured with clang's
# source-based coverage: the program is built with it and run on each
# built-in session's input. The branches no session can take are named below,
# each with why; those of the sizes refused are taken by the --strict battery.
# Prints the figures. Skipped (77) without clang++, llvm-profdata and llvm-cov.
# Usage: battery_coverage.sh CHECKER SOURCE_DIR
set -u
checker=$1
root=$2
for tool in clang++ llvm-profdata llvm-cov python3; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
source "$(dirname "$0")/../common.sh"

clang++ -std=c++17 -O0 -fprofile-instr-generate -fcoverage-mapping -I"$root/include" -I"$root/src" \
    "$root"/src/{main,dialogue,bucket_table,hashing,fd_input,fd_output,memory_limit}.cpp \
    -o "$work/hashtable" || { fail "cannot build with coverage"; exit 1; }

# Runs the program on the sessions of --input-of list that are not marked
# with an option of $1, adding to the profile; then writes the branches to
# $work/$2.json.
measure() {
    "$checker" --input-of list | grep -v -E -- " \\(($1)\\)$" | cut -d' ' -f1 >"$work/names"
    [ -s "$work/names" ] || fail "no sessions for $2"
    while read -r name; do
        "$checker" --input-of "$name" |
            LLVM_PROFILE_FILE="$work/run-%p.profraw" "$work/hashtable" >/dev/null 2>&1
    done <"$work/names"
    llvm-profdata merge -o "$work/all.profdata" "$work"/run-*.profraw &&
        llvm-cov export -format=text -instr-profile="$work/all.profdata" "$work/hashtable" \
            "$root/src/dialogue.cpp" "$root/src/hashing.cpp" >"$work/$2.json" ||
        fail "no coverage for $2"
}

# Reads the branches of $1.json; fails for every outcome not taken that no
# line of the exemptions below (with `strict` true: none but the last column
# "never") accounts for.
judge() {
    python3 - "$work/$1.json" "$1" <<'PY' || fail "$1 battery: a branch not taken"
import json, re, sys
# A pattern of the branch's source line, the file, why no session takes it,
# and whether the --strict battery takes it ("strict") or nothing can ("never").
EXEMPT = [
    (r"!out\b", "dialogue.cpp", "standard output failed: no input makes that", "never"),
    (r"in\.bad\(\)", "dialogue.cpp", "a read error: no input makes that", "never"),
    (r"static_cast<std::uint64_t>\(M\) \* bytesPerBucket|createTable", "dialogue.cpp",
     "a table that does not fit in memory", "never"),
    (r"i < M", "dialogue.cpp", "printKeys: the dialogue writes the line it keeps", "never"),
    (r"M == 0|M == -1|n == 0", "hashing.cpp", "a size below 1 never reaches the hash", "never"),
    (r"b == 0|b == -1|i < M|gcd\(i, M, out\)", "hashing.cpp",
     "gcd and findRelativePrime: the dialogue never calls them", "never"),
    (r"!?in\.fail\(\)|in\.eof\(\)|M == 0|M < 1|value == std::numeric_limits|!askTableSize",
     "dialogue.cpp", "a size refused or none before the end of input: left open, judged "
     "with --strict", "strict"),
]
data = json.load(open(sys.argv[1]))["data"][0]
battery = sys.argv[2]
total = taken = exempted = 0
missed = []
reasons = {}
for f in data["files"]:
    name = f["filename"].rsplit("/", 1)[-1]
    source = open(f["filename"], encoding="utf-8").read().split("\n")
    for b in f["branches"]:
        line, col, true_count, false_count = b[0], b[1], b[4], b[5]
        text = source[line - 1]
        for outcome, count in (("true", true_count), ("false", false_count)):
            total += 1
            if count > 0:
                taken += 1
                continue
            # The pattern must match the condition at the branch's column.
            why = [e for e in EXEMPT if e[1] == name and re.match(e[0], text[col - 1:])]
            if why and (battery == "default" or why[0][3] == "never"):
                exempted += 1
                reasons[why[0][2]] = reasons.get(why[0][2], 0) + 1
                continue
            missed.append(f"{name}:{line}:{col} {outcome} never taken: {text.strip()}")
print(f"{battery} battery: {taken} of {total} branch outcomes taken in dialogue.cpp and "
      f"hashing.cpp, {exempted} out of reach of its sessions, {len(missed)} missed")
for why, count in reasons.items():
    print(f"  {count} not taken: {why}")
for m in missed:
    print("  " + m)
sys.exit(1 if missed else 0)
PY
}

measure '--strict|--long' default
judge default
# The long session adds nothing the others do not take.
measure '--long' strict
judge strict
[ "$failures" -eq 0 ]
