#!/usr/bin/env python3
"""The checker's layers, read from its includes and from the checker_layer
calls of CMakeLists.txt, which name each layer, the layers it USES and its
PUBLIC headers: each file includes headers of its own layer or of the layers
below it, written as "LAYER/name.h", and of a layer below only the public
ones; a public header includes no private one of its layer, and each is
included from above; no chain of includes leads back to where it started,
between modules (a header and its .cpp) or layers. No include climbs out of
its folder with "..", which would reach any layer past the build's folders.
The build already refuses a .cpp that includes a layer above its own or a
private header of another; this also finds a header that does, which no .cpp
includes.

Usage: check_layers.py CHECKER_DIR (its CMakeLists.txt is in the folder above)"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Any include, quoted or in angle brackets: none may climb out with "..".
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)
LAYER_CALL = re.compile(r"\bchecker_layer\(\s*(\w+)([^)]*)\)")


def declared_layers(cmake_file):
    """{layer: (the layers it uses, its public headers as "LAYER/name.h")}, from the bottom up."""
    with open(cmake_file, encoding="utf-8") as cmake:
        text = re.sub(r"#.*", "", cmake.read())
    layers = {}
    for name, arguments in LAYER_CALL.findall(text):
        section, uses, public = None, [], set()
        for word in arguments.split():
            if word in ("USES", "PUBLIC"):
                section = word
            elif section == "USES" and word.startswith("checker_"):
                uses.append(word[len("checker_"):])
            elif section == "PUBLIC":
                public.add(f"{name}/{word}")
        layers[name] = (uses, public)
    return layers


# Filled by main from CMakeLists.txt; main.cpp, at the checker's top, may use them all.
USES, PUBLIC, LAYERS = {}, set(), []


def sources(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def layer_of(path):
    first = path.split("/")[0]
    return first if first in LAYERS else None


def module(path):
    """A header and its .cpp are one module: "run/cell" for run/cell.h and run/cell.cpp."""
    return os.path.splitext(path)[0]


def below(layer):
    """The layers `layer` may use: those it links and theirs in turn."""
    found, todo = set(), list(USES[layer])
    while todo:
        lower = todo.pop()
        if lower not in found:
            found.add(lower)
            todo += USES[lower]
    return found


def may_include(path, target):
    here, there = layer_of(path), layer_of(target)
    return here is None or here == there or there in below(here)


def public_problems(graph):
    """A public header that includes a private one of its layer, which no layer
    above could compile, and one that nothing above needs, which is private."""
    problems = []
    needed = {target for path, targets in graph.items() for target in targets
              if layer_of(target) != layer_of(path)}
    todo = list(needed)
    while todo:
        for target in graph.get(todo.pop(), ()):
            if layer_of(target) in LAYERS and target not in needed:
                needed.add(target)
                todo.append(target)
    for header in sorted(PUBLIC & set(graph)):
        for target in sorted(graph[header]):
            if layer_of(target) == layer_of(header) and target not in PUBLIC:
                problems.append(f"{header}: public, but includes {target}, which is not: "
                                f"the layers above could not compile it")
        if header not in needed:
            problems.append(f"{header}: PUBLIC in CMakeLists.txt, but no layer above "
                            f"includes it: it is its layer's own")
    return problems


def find_cycle(graph):
    """A list of nodes that leads back to its first, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        stack = [(start, iter(sorted(graph[start])))]
        path = [start]
        state[start] = "open"
        while stack:
            node, edges = stack[-1]
            nxt = next(edges, None)
            if nxt is None:
                state[node] = "done"
                stack.pop()
                path.pop()
            elif state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            elif nxt not in state:
                state[nxt] = "open"
                path.append(nxt)
                stack.append((nxt, iter(sorted(graph.get(nxt, ())))))
    return None


def main():
    root = sys.argv[1]
    declared = declared_layers(os.path.join(os.path.dirname(os.path.abspath(root)),
                                            "CMakeLists.txt"))
    for layer, (uses, public) in declared.items():
        USES[layer] = uses
        PUBLIC.update(public)
        LAYERS.append(layer)
    files = list(sources(root))
    problems = [f"{header}: named PUBLIC in CMakeLists.txt, but there is no such header"
                for header in sorted(PUBLIC - set(files))]
    graph = {path: set() for path in files}
    modules, layers = {}, {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8") as source:
            text = source.read()
        for header in ANY_INCLUDE.findall(text):
            if ".." in header.split("/"):
                problems.append(f'{path}: includes "{header}": a layer\'s header is named '
                                f'"LAYER/name.h", never by a path that climbs out with ".."')
        for header in INCLUDE.findall(text):
            if header in graph:
                target = header
            elif os.path.dirname(path) and os.path.dirname(path) + "/" + header in graph:
                target = os.path.dirname(path) + "/" + header
                problems.append(f'{path}: includes "{header}": write it as "{target}"')
            else:
                continue  # the dialogue's, the model's or the system's
            graph[path].add(target)
            if not may_include(path, target):
                problems.append(f"{path}: includes {target}, of a layer {layer_of(path)} "
                                f"does not use")
            elif layer_of(target) != layer_of(path) and target not in PUBLIC:
                problems.append(f"{path}: includes {target}, which {layer_of(target)}/ keeps "
                                f"to itself (it is not PUBLIC in CMakeLists.txt)")
            if module(target) != module(path):
                modules.setdefault(module(path), set()).add(module(target))
            here, there = layer_of(path) or path, layer_of(target) or target
            if here != there:
                layers.setdefault(here, set()).add(there)
    problems += public_problems(graph)
    for name, edges in (("modules", modules), ("layers", layers)):
        cycle = find_cycle(edges)
        if cycle:
            problems.append(f"an include cycle between {name}: " + " -> ".join(cycle))
    unknown = sorted({p.split("/")[0] for p in files if "/" in p and layer_of(p) is None})
    problems += [f"{folder}/: a folder that is no layer" for folder in unknown]
    for problem in problems:
        print(problem)
    print(f"{len(files)} files in {len(LAYERS)} layers: "
          + ("no problems" if not problems else f"{len(problems)} problem(s)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
