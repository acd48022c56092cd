#!/usr/bin/env bash
# Gradescope runs this once, as root, while it builds the autograder's image:
# it installs what the checker needs (a compiler, CMake, python3 for Python
# submissions, bubblewrap and libseccomp for the sandbox and its system call
# filter) and builds and installs hashtable-check into /usr/local, readable
# and runnable by root alone but for its sandbox's agent, and makes the user
# hashtable-student.
# The source is the folder `hashtable` beside this file, as make_zip.sh packs
# it, or the repository this file is in; HASHTABLE_SOURCE names another.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

source_dir=${HASHTABLE_SOURCE:-}
if [ -z "$source_dir" ]; then
    for candidate in "$here/hashtable" "$here/../.."; do
        if grep -qs '^project(hashtable ' "$candidate/CMakeLists.txt"; then
            source_dir=$(cd "$candidate" && pwd)
            break
        fi
    done
fi
if [ -z "$source_dir" ]; then
    echo "setup.sh: no hashtable source in $here/hashtable or $here/../.. (set HASHTABLE_SOURCE)" >&2
    exit 1
fi

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v c++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
command -v python3 >/dev/null || missing+=(python3)
command -v bwrap >/dev/null || missing+=(bubblewrap)
[ -f /usr/include/seccomp.h ] || missing+=(libseccomp-dev)
# Roster names are matched in Unicode's composed form with ICU.
[ -f /usr/include/unicode/unorm2.h ] || missing+=(libicu-dev)
if [ "${#missing[@]}" -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The user that students' programs run as where the container cannot make a
# sandbox: it owns nothing and cannot write the results.
id -u hashtable-student >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin hashtable-student

build=$(mktemp -d)
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel
cmake --install "$build" --prefix "${PREFIX:-/usr/local}"
rm -rf "$build"
# The checker holds the reference, and so does the program of the exercise:
# no program of a student's may read or run either.
chmod 0700 "${PREFIX:-/usr/local}/bin/hashtable-check" "${PREFIX:-/usr/local}/bin/hashtable"
