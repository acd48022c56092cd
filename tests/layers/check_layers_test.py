#!/usr/bin/env python3
"""check_layers.py against a small tree of three layers, one leak planted at a
time: each must fail the check with its own sentence, and the tree without
any must pass. `low` is at the bottom; `side` and `high` use it, not each
other; `top` uses `high`, and so `low`; main.cpp is above them all.

Usage: check_layers_test.py CHECK_LAYERS_PY"""
import os
import subprocess
import sys
import tempfile

CMAKE = """checker_layer(low PUBLIC a.h)
checker_layer(side USES checker_low PUBLIC s.h)
checker_layer(high USES checker_low Threads::Threads
  PUBLIC c.h)
checker_layer(top USES checker_high PUBLIC t.h)
"""
TREE = {
    "low/a.h": "#pragma once\n",
    "low/a.cpp": '#include "low/a.h"\n',
    "low/b.h": "#pragma once\n",
    "low/b.cpp": '#include "low/b.h"\n#include "low/a.h"\n',
    "side/s.h": '#pragma once\n#include "low/a.h"\n',
    "high/c.h": "#pragma once\n",
    "high/c.cpp": '#include "high/c.h"\n#include "low/a.h"\n',
    "top/t.h": '#pragma once\n#include "low/a.h"\n',
    "main.cpp": '#include "high/c.h"\n#include "side/s.h"\n#include "top/t.h"\n',
}

# (what is planted, file, the line added to it or None for a new file, what the check says)
CASES = [
    ("an include of a layer above", "low/a.cpp", '#include "high/c.h"', "of a layer low does not use"),
    ("an include of a layer beside", "high/c.cpp", '#include "side/s.h"',
     "of a layer high does not use"),
    ("a private header from above", "high/c.cpp", '#include "low/b.h"', "low/ keeps to itself"),
    ("a private header from above in a header", "high/c.h", '#include "low/b.h"',
     "low/ keeps to itself"),
    ("a private header from main.cpp", "main.cpp", '#include "low/b.h"', "low/ keeps to itself"),
    ("a public header that includes a private one", "low/a.h", '#include "low/b.h"',
     "public, but includes low/b.h"),
    ("a cycle between two modules", "low/a.cpp", '#include "low/b.h"',
     "an include cycle between modules"),
    ("a cycle between two headers", "low/a.h", '#include "side/s.h"',
     "an include cycle between"),
    ("an include that climbs out", "high/c.cpp", '#include "../low/b.h"', 'climbs out with ".."'),
    ("an include by a path of its own folder", "high/c.cpp", '#include "c.h"',
     'write it as "high/c.h"'),
    ("a folder that is no layer", "extra/x.h", None, "extra/: a folder that is no layer"),
]
DECLARED = [
    ("a public header nothing above includes", "PUBLIC a.h)", "PUBLIC a.h b.h)",
     "low/b.h: PUBLIC in CMakeLists.txt, but no layer above includes it"),
    ("a public header that does not exist", "PUBLIC c.h)", "PUBLIC c.h d.h)",
     "high/d.h: named PUBLIC in CMakeLists.txt, but there is no such header"),
]


def check(script, tree, cmake):
    with tempfile.TemporaryDirectory() as top:
        with open(os.path.join(top, "CMakeLists.txt"), "w", encoding="utf-8") as out:
            out.write(cmake)
        for path, text in tree.items():
            full = os.path.join(top, "checker", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, script, os.path.join(top, "checker")],
                              stdout=subprocess.PIPE, text=True)
        return done.returncode, done.stdout


def main():
    script = sys.argv[1]
    failures = []
    code, out = check(script, TREE, CMAKE)
    if code != 0:
        failures.append(f"the tree without a leak fails:\n{out}")
    planted = []
    for what, path, line, said in CASES:
        tree = dict(TREE)
        tree[path] = (tree[path] + line + "\n") if line else "#pragma once\n"
        planted.append((what, tree, CMAKE, said))
    for what, old, new, said in DECLARED:
        planted.append((what, TREE, CMAKE.replace(old, new), said))
    for what, tree, cmake, said in planted:
        code, out = check(script, tree, cmake)
        if code == 0 or said not in out:
            failures.append(f"{what}: exit {code}, expected a line with {said!r}:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
