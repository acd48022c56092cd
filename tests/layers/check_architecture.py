#!/usr/bin/env python3
"""docs/ARCHITECTURE.md names files, folders and functions: each must be
where it says.

- A path in backquotes (`run/candidate.cpp`, `cell.*`, `tests/checker/`)
  exists: from the project's top, from checker/, or from a folder named
  before it in the same paragraph or table row (`candidate.cpp` in the row
  of `run/`).
- A name in backquotes (`runCandidate`, `Pages::runPage`) is a word of the
  project's files.
- A name with a file beside it, as in "`runCandidate` (`run/candidate.cpp`)",
  "`Limits` in `checker/run/limits.h`" or "`writeStudentReport` and
  `writeReport` (`report/report.cpp`)", is in that file.

Usage: check_architecture.py PROJECT_DIR"""
import glob
import os
import re
import subprocess
import sys

QUOTED = re.compile(r"`([^`]+)`")
NAME = re.compile(r"^[A-Za-z_]\w*(::[A-Za-z_]\w*)*$")
# "`a` (`file`", "`a` in `file`", "`a` and `b` (`file`", "`a`, `b` (`file`"
NAMED_IN = re.compile(r"((?:`[A-Za-z_][\w:]*`(?:,\s*|\s+and\s+|\s+or\s+))*`[A-Za-z_][\w:]*`)"
                      r"\s+(?:\(|in\s+)`([^`]+\.(?:h|cpp))`")


def is_path(token):
    return "/" in token or re.search(r"\.(h|cpp|py|sh|md|\*)$", token) or token.endswith("*")


def exists(root, base, token):
    pattern = os.path.join(root, base, token)
    return bool(glob.glob(pattern.rstrip("/"))) and (not token.endswith("/") or any(
        os.path.isdir(p) for p in glob.glob(pattern.rstrip("/"))))


def paragraphs(text):
    """Paragraphs, and each row of a table on its own."""
    block = []
    for line in text.split("\n"):
        if line.startswith("|") or not line.strip():
            if block:
                yield " ".join(block)
                block = []
            if line.strip():
                yield line
        else:
            block.append(line)
    if block:
        yield " ".join(block)


def main():
    root = sys.argv[1]
    doc = os.path.join(root, "docs", "ARCHITECTURE.md")
    text = open(doc, encoding="utf-8").read()
    tracked = subprocess.run(["git", "ls-files"], cwd=root, stdout=subprocess.PIPE,
                             text=True).stdout.split()
    if not tracked:  # not a git checkout: every source file
        tracked = [os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root)
                   for n in names if "/build" not in d and "/.git" not in d]
    words = set()
    for name in tracked:
        if name.startswith("docs/") or not os.path.isfile(os.path.join(root, name)):
            continue
        try:
            words.update(re.findall(r"[A-Za-z_]\w*", open(os.path.join(root, name),
                                                            encoding="utf-8").read()))
        except UnicodeDecodeError:
            continue
    problems = []
    for paragraph in paragraphs(text):
        folders = []
        for token in QUOTED.findall(paragraph):
            if token.startswith(("-", '"', "/")) or re.search(r"[A-Z]{3,}", token) or " " in token:
                continue  # an option, a form of include, a path of the machine or a placeholder
            if is_path(token):
                bases = [""] + ["checker"] + folders[::-1]
                if not any(exists(root, base, token) for base in bases):
                    problems.append(f"no file or folder {token} (named in: {paragraph[:70]}...)")
                elif token.endswith("/"):
                    for base in bases:
                        if exists(root, base, token):
                            folders.append(os.path.join(base, token))
                            break
            elif NAME.match(token):
                missing = [part for part in token.split("::") if part not in words]
                if missing:
                    problems.append(f"{token}: no such name in the project's files")
        for names, path in NAMED_IN.findall(paragraph):
            found = [p for p in (os.path.join(root, path), os.path.join(root, "checker", path))
                     if os.path.isfile(p)]
            if not found:
                continue  # reported above
            source = open(found[0], encoding="utf-8").read()
            for name in re.findall(r"`([^`]+)`", names):
                last = name.split("::")[-1]
                if not re.search(r"\b" + re.escape(last) + r"\b", source):
                    problems.append(f"{name} is not in {path}")
    for problem in problems:
        print(problem)
    print("docs/ARCHITECTURE.md: " + ("every name found where it says" if not problems
                                       else f"{len(problems)} problem(s)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
