#!/usr/bin/env bash
# Makes the autograder's zip that Gradescope asks for: setup.sh and
# run_autograder at its top, the checker's source as hashtable/ (the files
# git tracks, or in a plain copy of the source every file but build
# folders), and where given the teacher's sessions and points file.
# Usage: make_zip.sh OUT.zip [--sessions DIR] [--points FILE]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: make_zip.sh OUT.zip [--sessions DIR] [--points FILE]" >&2; exit 2; }
out=$(realpath -m "$1")
shift
sessions="" points=""
while [ $# -gt 0 ]; do
    case "$1" in
        --sessions) sessions=$(realpath "$2"); shift 2 ;;
        --points) points=$(realpath "$2"); shift 2 ;;
        *) echo "make_zip.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cd "$repo"
# The source's files, each ending in a zero byte.
source_files() {
    if command -v git >/dev/null && git -C "$repo" rev-parse --show-toplevel 2>/dev/null |
        grep -qxF "$repo"; then
        git ls-files -z
    else
        find . \( -name .git -o -path './build*' -o -name node_modules \) -prune -o -type f -print0 |
            sed -z 's|^\./||'
    fi
}
[ -f CMakeLists.txt ] || { echo "make_zip.sh: no source of the checker in $repo" >&2; exit 1; }
files=$(mktemp)
trap 'rm -f "$files"' EXIT
source_files >"$files"
[ -s "$files" ] || { echo "make_zip.sh: no file of the source found in $repo" >&2; exit 1; }
python3 -c '
import os, sys, zipfile
out, here, sessions, points = sys.argv[1:5]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("setup.sh", "run_autograder"):
        info = zipfile.ZipInfo(name)
        info.external_attr = 0o755 << 16
        with open(os.path.join(here, name), "rb") as f:
            z.writestr(info, f.read())
    for name in sys.stdin.read().split("\0"):
        if name and os.path.isfile(name):
            z.write(name, "hashtable/" + name)
    if sessions:
        for name in sorted(os.listdir(sessions)):
            if name.endswith(".in"):
                z.write(os.path.join(sessions, name), "sessions/" + name)
    if points:
        z.write(points, "points.txt")
' "$out" "$here" "$sessions" "$points" <"$files"
echo "wrote $out"
