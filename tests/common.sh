# What the test scripts share, for `source`: a scratch folder `work`, removed
# at exit, and `fail`, which reports a failure (with the case named by
# `name`, where set) and counts it in `failures`.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL${name:+ [$name]}: $*"
    failures=$((failures + 1))
}

# Runs the script's own `grade` (which passes "${sandbox[@]}") with "$@",
# into the files out and err, and sets `status`; where this machine cannot
# make a sandbox, grades again with sandbox=(--no-sandbox) and says so.
grade_in_sandbox_or_not() {
    grade "$@" >out 2>err
    status=$?
    if [ "$status" -eq 2 ] && grep -q 'cannot make a sandbox' err; then
        echo "no sandbox on this machine: the class is graded with --no-sandbox"
        sandbox=(--no-sandbox)
        grade "$@" >out 2>err
        status=$?
    fi
}
