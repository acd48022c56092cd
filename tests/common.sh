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
