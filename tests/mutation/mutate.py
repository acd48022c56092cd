#!/usr/bin/env python3
"""Plants each fault of a list, one at a time, in a scratch copy of the
project, rebuilds it and runs its tests: a fault the tests do not notice
survived, and wants a test.

A fault whose original text is not found (exactly once) in its file does not
apply: the code moved on and the fault wants rewriting. It is reported as
such, never counted as killed. A fault that does not build is reported too,
and not counted: the compiler, not a test, refused it; so is one in code
this machine never runs (its `needs` is missing: "not here").

Usage: mutate.py [--faults FILE] [--only ID[,ID...]] [--jobs N]
                 [--keep DIR] [--full] [--list]

The scratch copy holds the files git tracks, as they are in the working tree,
under a temporary folder (or DIR, kept for a next run to build only what
changed). Each fault runs the tests its entry names (ctest -R), or with
--full, or where it names none, the whole suite. The exit status is 0 when
every fault that applies was killed, and none failed to apply or to build."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))


class Fault:
    def __init__(self, ident, what):
        self.ident, self.what = ident, what
        self.file, self.tests, self.needs = None, None, None
        self.original, self.replacement = [], []


def read_faults(path):
    """The faults of `path`: blocks of

        == ID: what goes wrong
        file: PATH (from the project's top)
        tests: REGEX (optional; ctest -R)
        needs: PATH (optional: where PATH does not exist, this machine never
               runs the code the fault is in, and it is not planted)
        <<<
        the original lines
        ===
        the lines planted instead (none to delete them)
        >>>
    """
    faults, fault, part = [], None, None
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if part in ("original", "replacement"):
                if line == "===" and part == "original":
                    part = "replacement"
                elif line == ">>>" and part == "replacement":
                    part = None
                else:
                    getattr(fault, part).append(line)
                continue
            if line.startswith("#") or not line.strip():
                continue
            match = re.match(r"== ([\w-]+): (.+)$", line)
            if match:
                fault = Fault(match.group(1), match.group(2))
                faults.append(fault)
            elif fault is None:
                sys.exit(f"{where}: a fault starts with '== ID: what goes wrong'")
            elif line.startswith("file: "):
                fault.file = line[6:].strip()
            elif line.startswith("tests: "):
                fault.tests = line[7:].strip()
            elif line.startswith("needs: "):
                fault.needs = line[7:].strip()
            elif line == "<<<":
                part = "original"
            else:
                sys.exit(f"{where}: not understood: {line}")
    seen = set()
    for fault in faults:
        if not fault.file or not fault.original:
            sys.exit(f"{path}: fault {fault.ident} wants a file and its original lines")
        if fault.ident in seen:
            sys.exit(f"{path}: fault {fault.ident} is named twice")
        seen.add(fault.ident)
    return faults


def run(command, cwd, log, timeout=None):
    """The exit status of `command`, its output appended to `log`; 124 when
    it ran out of time."""
    with open(log, "a", encoding="utf-8") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        try:
            return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            out.write("(out of time)\n")
            return 124


def copy_project(scratch):
    tracked = subprocess.run(["git", "ls-files", "-z"], cwd=PROJECT, check=True,
                             stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, tracked):
        source, target = os.path.join(PROJECT, name), os.path.join(scratch, name)
        if not os.path.lexists(source):
            continue  # deleted in the working tree
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(source, "rb") as f:
            data = f.read()
        old = None
        if os.path.exists(target):
            with open(target, "rb") as f:
                old = f.read()
        if old != data:  # an unchanged file keeps its time: nothing rebuilds
            with open(target, "wb") as f:
                f.write(data)
            shutil.copymode(source, target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--faults", default=os.path.join(HERE, "faults.txt"))
    parser.add_argument("--only", help="the ids of the faults to plant, by commas")
    parser.add_argument("--jobs", type=int, default=6, help="build jobs (default 6)")
    parser.add_argument("--keep", help="the scratch folder, kept for the next run")
    parser.add_argument("--full", action="store_true", help="the whole suite for every fault")
    parser.add_argument("--list", action="store_true",
                        help="only say which faults apply to the working tree")
    args = parser.parse_args()

    faults = read_faults(args.faults)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {f.ident for f in faults}
        if unknown:
            sys.exit("no such fault: " + ", ".join(sorted(unknown)))
        faults = [f for f in faults if f.ident in wanted]

    if args.list:
        for fault in faults:
            path = os.path.join(PROJECT, fault.file)
            text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            found = text.count("\n".join(fault.original) + "\n")
            print(f"{'applies' if found == 1 else f'does not apply ({found})':20} {fault.ident}")
        return 0

    scratch = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="mutate.")
    os.makedirs(scratch, exist_ok=True)
    log = os.path.join(scratch, "mutate.log")
    open(log, "w").close()
    print(f"scratch copy: {scratch} (log: {log})", flush=True)
    copy_project(scratch)
    build = os.path.join(scratch, "build")
    build_command = ["cmake", "--build", build, f"-j{args.jobs}"]
    if run(["cmake", "-S", scratch, "-B", build, "-DBUILD_TESTING=ON"], scratch, log) != 0 or \
            run(build_command, scratch, log) != 0:
        sys.exit(f"the unchanged copy does not build: see {log}")
    if run(["ctest", "--test-dir", build, "-j4"], scratch, log, timeout=900) != 0:
        sys.exit(f"the unchanged copy fails its tests: see {log}")

    results = []
    for fault in faults:
        started = time.time()
        path = os.path.join(scratch, fault.file)
        original = "\n".join(fault.original) + "\n"
        planted = "".join(line + "\n" for line in fault.replacement)
        text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        found = text.count(original)
        if found != 1:
            result = "does not apply" if found == 0 else f"does not apply ({found} places)"
        elif fault.needs and not os.path.exists(fault.needs):
            result = "not here"  # the machine lacks what the code is for
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(original, planted))
            with open(log, "a", encoding="utf-8") as out:
                out.write(f"\n==== {fault.ident}: {fault.what}\n")
            try:
                if run(build_command, scratch, log) != 0:
                    result = "does not build"
                else:
                    tests = [] if args.full or not fault.tests else ["-R", fault.tests]
                    # ctest's own answer to a pattern that matches nothing is success.
                    tests += ["--no-tests=error"]
                    status = run(["ctest", "--test-dir", build, "-j4", "--timeout", "300"] +
                                 tests, scratch, log, timeout=900)
                    result = "killed" if status != 0 else "SURVIVED"
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
        seconds = time.time() - started
        results.append((fault, result))
        print(f"{result:16} {fault.ident:28} {fault.file}: {fault.what} ({seconds:.0f} s)",
              flush=True)

    applied = [r for f, r in results if r in ("killed", "SURVIVED")]
    killed = applied.count("killed")
    print(f"\n{killed} of {len(applied)} faults killed", end="")
    others = len(results) - len(applied)
    print(f"; {others} not planted or not built" if others else "")
    for fault, result in results:
        if result != "killed":
            print(f"  {result}: {fault.ident}")
    if not args.keep:
        print(f"(the scratch copy stays in {scratch} until you remove it)")
    broken = [r for f, r in results if r not in ("killed", "SURVIVED", "not here")]
    return 0 if killed == len(applied) and not broken else 1


if __name__ == "__main__":
    sys.exit(main())
