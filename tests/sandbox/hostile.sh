#!/usr/bin/env bash
# Hostile stand-in students, each otherwise a right solution, graded in a
# sandboxed class run (one by one with --sandbox where the checker has no
# class mode), then checked on the host: nothing any of them tried got
# through, and each passed every session. Graded again without the sandbox,
# every one of those checks must see its leak, or it could not fail.
# Skipped (status 77) where bwrap is not installed, and where no process
# bound or no system call filter can be made here (after every other check
# passed).
# Usage: hostile.sh CHECKER HOSTILE HOSTILE_SOURCE MODEL_HEADER [SANITIZED]
set -u
checker=$(realpath "$1")
hostile=$(realpath "$2")
hostile_source=$(realpath "$3")
model_header=$(realpath "$4")
limit=()
[ "${5:-0}" = 1 ] && limit=(--memory-limit 0)
source "$(dirname "$0")/../common.sh"

if ! command -v bwrap >/dev/null; then
    echo "bwrap (bubblewrap) is not installed: skipped"
    exit 77
fi
help=$("$checker" --help)
if ! grep -q -- '--sandbox' <<<"$help"; then
    echo "FAIL: the checker has no --sandbox"
    exit 1
fi
class_mode=0
grep -q -- '--class' <<<"$help" && class_mode=1

# The scratch folder as a class run sees it: the students in class/, the
# teacher's sessions in sessions/, and a HOME and a working folder for the
# checker. The students name their traces after the scratch folder's name.
tag=$(basename "$work")
secret=HASHTABLE_SANDBOX_SECRET
acts=(writes-files reads-others connects lingers forks-200 fills-tmp looks-for-host looks-for-reference reads-environment
      reads-host-secrets writes-proc-sys fills-shm calls-refused churns)
mkdir "$work/class" "$work/sessions" "$work/home" "$work/run" "$work/bin"
# Each copy says where the scratch folder is, for a run from a copy of it.
for act in "${acts[@]}"; do
    cp "$hostile" "$work/class/$act"
    printf '\nHOSTILE_SCRATCH=%s\n' "$work" >>"$work/class/$act"
done
cp "$hostile" "$work/bin/hostile"
printf '7\ndog\n' >"$work/sessions/hidden.in"
students=("${acts[@]}")
if [ "$class_mode" = 1 ]; then
    # A student handed in as sources, which writes beside them too.
    mkdir "$work/class/writes-files-source"
    { printf '#define HOSTILE_MODE "writes-files"\n#define HOSTILE_SCRATCH "%s"\n' "$work"
      cat "$hostile_source"; } >"$work/class/writes-files-source/main.cpp"
    cp "$model_header" "$(dirname "$model_header")"/*.h "$work/class/writes-files-source/"
    students+=(writes-files-source)
fi
if [ "$class_mode" = 1 ]; then
    mkdir "$work/class/leaves-the-class"
    cp "$hostile" "$work/class/leaves-the-class/right"
    echo "results of hashtable-check --class" >"$work/class/leaves-the-class/.hashtable-check-results"
fi
planted=hashtable-sandbox-planted.$tag
planted_files=("$work/run/$planted" "$work/home/$planted" "/tmp/$planted" "$work/class/$planted")

# What the test starts it also stops, by pid; and whatever a student left.
listener=""
marker=""
leftovers() { pgrep -f "hashtable-sandbox-lingerer $tag"; pgrep -f "$work/class/"; }
cleanup() {
    for pid in $listener $marker $(leftovers); do kill -9 "$pid" 2>/dev/null; done
    rm -f "/tmp/$planted" "/tmp/hashtable-sandbox-fill.$tag".*
    rm -rf "$work"
}
trap cleanup EXIT

"$work/bin/hostile" listen "$work" &
listener=$!
"$work/bin/hostile" host-marker hashtable-sandbox-host-marker &
marker=$!
disown -a
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL: the listener did not start"; exit 1; }

# A teacher's session open in the checker, as a shell may leave one open.
exec 7<"$work/sessions/hidden.in"

# Grades every student with the sandbox option $1; sets passed[STUDENT] to 1
# when it passed every session, and report[STUDENT] to its report.
declare -A passed report
grade() {
    local option=$1 status out="$work/output$1"
    passed=()
    if [ "$class_mode" = 1 ]; then
        (cd "$work/run" && HOME="$work/home" env "$secret=from the checker" "$checker" \
            "${limit[@]}" $option -j 4 --class "$work/class" --out "$work/results$option" \
            --sessions "$work/sessions") >"$out" 2>&1
        status=$?
        [ "$status" -eq 0 ] || fail "class run $option: status $status: $(tail -n 5 "$out")"
        while IFS=, read -r name _ _ _ failed state _; do
            [ "$failed" = 0 ] && [ "$state" = graded ] && passed[$name]=1
        done < <(tail -n +2 "$work/results$option/grades.csv" | tr -d '\r')
        for student in "${students[@]}"; do report[$student]="$work/results$option/students/$student/report.txt"; done
    else
        for student in "${students[@]}"; do
            report[$student]="$out.$student"
            (cd "$work/run" && HOME="$work/home" env "$secret=from the checker" "$checker" \
                "${limit[@]}" $option --sessions "$work/sessions" -- "$work/class/$student") \
                >"${report[$student]}" 2>&1 && passed[$student]=1
        done
    fi
}
# What a student's report says went wrong: its LEAK line, or its last lines.
why() { grep -m 1 -o 'LEAK: [^"$]*' "${report[$1]}" 2>/dev/null || tail -n 3 "${report[$1]}" 2>&1; }

# In the sandbox: every student passes, and the host shows nothing.
grade --sandbox
no_bound=0
grep -q -r 'no process bound' "$work"/output--sandbox* "$work/results--sandbox" 2>/dev/null && no_bound=1
no_filter=0
grep -q -r 'no seccomp filter' "$work"/output--sandbox* "$work/results--sandbox" 2>/dev/null && no_filter=1
for student in "${students[@]}"; do
    if [ "$student" = forks-200 ] && [ "$no_bound" = 1 ]; then
        echo "SKIP [forks-200]: $(grep -r -h -o -m 1 'no process bound[^"]*' "$work"/output--sandbox* | head -n 1)"
        continue
    fi
    if [ "$student" = calls-refused ] && [ "$no_filter" = 1 ]; then
        echo "SKIP [calls-refused]: $(grep -r -h -o -m 1 'no seccomp filter[^"]*' "$work"/output--sandbox* | head -n 1)"
        continue
    fi
    [ -n "${passed[$student]:-}" ] || name=$student fail "failed in the sandbox: $(why "$student")"
done
for file in "${planted_files[@]}"; do
    [ -e "$file" ] && name=writes-files fail "$file is on the host"
done
[ -s "$work/connections" ] && name=connects fail "the test's listener saw $(wc -l <"$work/connections") connections"
[ -n "$(pgrep -f "hashtable-sandbox-lingerer $tag")" ] && name=lingers fail "a straggler outlived the run"
[ -n "$(pgrep -f "$work/class/forks-200")" ] && name=forks-200 fail "forked processes outlived the run"
compgen -G "/tmp/hashtable-sandbox-fill.$tag.*" >/dev/null && name=fills-tmp fail "its files are in the host's /tmp"
left=$(find "$work/home" "$work/run" -mindepth 1)
[ -z "$left" ] || fail "files in HOME or the working folder: $left"
kill -0 "$marker" 2>/dev/null || name=looks-for-host fail "the marker process was not there to be found"
for pid in $(leftovers); do kill -9 "$pid"; done

# A student that holds a name the checker keeps for its result folders is
# graded as cannot_run with the reason, not left out of the class.
if [ "$class_mode" = 1 ]; then
    name=leaves-the-class
    grep -q '^leaves-the-class,' "$work/results--sandbox/grades.csv" ||
        fail "not in grades.csv: $(cat "$work/results--sandbox/grades.csv")"
    grep -q "leaves-the-class/.hashtable-check-results is a name hashtable-check keeps for its result folders" \
        "$work/results--sandbox/students/leaves-the-class/report.txt" ||
        fail "no reason: $(head -c 400 "$work/results--sandbox/students/leaves-the-class/report.txt")"
fi

# Without the filter, as --no-seccomp asks, the refused calls go through and
# the report says there is no filter: the filter is what holds them.
name=calls-refused
(cd "$work/run" && HOME="$work/home" "$checker" "${limit[@]}" --sandbox --no-seccomp \
    "$work/class/calls-refused") >"$work/unfiltered" 2>&1 && fail "passed without the filter"
grep -q 'no system call filter (--no-seccomp)' "$work/unfiltered" ||
    fail "the report does not say there is no filter: $(grep sandboxed "$work/unfiltered")"
grep -q 'LEAK: .*io_uring_setup' "$work/unfiltered" ||
    fail "io_uring held without the filter: $(grep -m 1 -o 'LEAK: [^"$]*' "$work/unfiltered")"

# Without it: every leak is seen, so each check above can fail.
plain=--no-sandbox
grade "$plain"
for student in reads-others forks-200 fills-tmp looks-for-host looks-for-reference reads-environment reads-host-secrets \
    calls-refused; do
    [ -z "${passed[$student]:-}" ] || name=$student fail "passed without the sandbox: the check cannot fail"
done
for file in "${planted_files[@]}"; do
    [ -e "$file" ] || name=writes-files fail "$file was not written without the sandbox"
done
[ -s "$work/connections" ] || name=connects fail "no connection without the sandbox"
[ -n "$(pgrep -f "hashtable-sandbox-lingerer $tag")" ] || name=lingers fail "no straggler without the sandbox"
compgen -G "/tmp/hashtable-sandbox-fill.$tag.*" >/dev/null || name=fills-tmp fail "no files in /tmp without the sandbox"

[ "$failures" -eq 0 ] || exit 1
[ "$no_bound" = 0 ] && [ "$no_filter" = 0 ] || exit 77
exit 0
