#!/usr/bin/env bash
# Installs a build into a fresh prefix and uses it as outside code would:
# the files in their places, the manual pages rendering cleanly, a small
# project that finds the CMake package, and the .deb and .tar.gz packages
# with a working program inside.
# Usage: check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../common.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/hashtable bin/hashtable-check bin/hashtable-check-agent include/hashtable/hashing.h lib/libhashtable_hashing.a \
    lib/cmake/hashtable/hashtableConfig.cmake lib/cmake/hashtable/hashtableConfigVersion.cmake \
    lib/cmake/hashtable/hashtableTargets.cmake share/man/man1/hashtable.1 \
    share/man/man1/hashtable-check.1 share/doc/hashtable/copyright; do
    [ -e "$work/prefix/$file" ] || fail "not installed: $file"
done

for page in "$work"/prefix/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_COMPILER="${CXX:-c++}" >/dev/null
cmake --build "$work/consumer" >/dev/null
expected='gcd() here with a=2 and b=10
gcd() here with a=10 and b=2
gcd() here with a=2 and b=0
gcd() here with a=3 and b=10
gcd() here with a=10 and b=3
gcd() here with a=3 and b=1
gcd() here with a=1 and b=0
3 7'
[ "$("$work/consumer/consumer")" = "$expected" ] || fail "the outside project printed: $("$work/consumer/consumer")"

(cd "$build" && cpack -G "DEB;TGZ" -B "$work/packages" >/dev/null)
deb=$(ls "$work"/packages/*.deb)
info=$(dpkg-deb -I "$deb")
for field in "Package: hashtable" "Version: 1.0" "Maintainer: " "Description: hash table of words" "Section: education"; do
    grep -q "$field" <<<"$info" || fail "the .deb has no '$field'"
done
dpkg-deb -x "$deb" "$work/unpacked"
[ -s "$work/unpacked/usr/share/doc/hashtable/copyright" ] || fail "the .deb has no copyright file"
session=$(printf '10 cat act\n' | "$work/unpacked/usr/bin/hashtable")
grep -qx ', , act, , , , , cat, , , ' <<<"$session" || fail "the .deb's program printed: $session"
"$work/unpacked/usr/bin/hashtable-check" "$work/unpacked/usr/bin/hashtable" >/dev/null ||
    fail "the .deb's checker does not pass the .deb's program"
contents=$(tar -tzf "$work"/packages/*.tar.gz)
grep -q 'bin/hashtable$' <<<"$contents" || fail "the .tar.gz has no bin/hashtable"

echo "package checks: $failures failed"
[ "$failures" -eq 0 ]
