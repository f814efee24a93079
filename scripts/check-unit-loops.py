#!/usr/bin/env python3
"""Finds the source files of the C libraries that use each other in a loop.

usage: scripts/check-unit-loops.py <build dir> [target...]

For each library target (by default the container-signature, key-registry and
property-tree libraries) it reads the object files the build made for it
(<build dir>/**/CMakeFiles/<target>.dir/**/*.o) with nm: an object file uses
another when it needs a symbol that the other defines. Every strongly
connected component of that graph with more than one file is a loop; each is
printed with the uses that close it. Exits 1 when there is a loop, 2 when a
target has no object files (not built, or a wrong build dir), 0 otherwise.
NM chooses the nm program (default nm).
"""

import os
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

DEFAULT_TARGETS = ["nvs_jvt", "nvs_lumo", "nvs_property"]
# Undefined in nm's letters: U, and weak references not defined here.
UNDEFINED_TYPES = {"U", "v", "w"}
SHOWN_SYMBOLS = 3


def object_files(build_dir, target):
    """The object files of |target| keyed by their source path below its .dir."""
    objects = {}
    for target_dir in build_dir.rglob(f"CMakeFiles/{target}.dir"):
        for path in sorted(target_dir.rglob("*.o")):
            objects[str(path.relative_to(target_dir))[: -len(".o")]] = path
    return objects


def symbols(nm, path):
    """(defined, used) external symbol names of one object file."""
    out = subprocess.run([nm, "-P", str(path)], check=True, capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind in UNDEFINED_TYPES:
            used.add(name)
        elif kind.isupper():
            defined.add(name)
    return defined, used


def uses_graph(nm, objects):
    """unit -> {used unit: [symbols]} over the units of one library."""
    defined_by = defaultdict(set)
    used_by = {}
    for unit, path in objects.items():
        defined, used = symbols(nm, path)
        for name in defined:
            defined_by[name].add(unit)
        used_by[unit] = used
    graph = {unit: defaultdict(list) for unit in objects}
    for unit, used in used_by.items():
        for name in sorted(used):
            for provider in defined_by.get(name, ()):
                if provider != unit:
                    graph[unit][provider].append(name)
    return graph


def loops(graph):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0

    def visit(unit):
        nonlocal counter
        index[unit] = low[unit] = counter
        counter += 1
        stack.append(unit)
        on_stack.add(unit)
        for used in sorted(graph[unit]):
            if used not in index:
                visit(used)
                low[unit] = min(low[unit], low[used])
            elif used in on_stack:
                low[unit] = min(low[unit], index[used])
        if low[unit] == index[unit]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(graph)))
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return sorted(found)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build_dir = Path(argv[1])
    targets = argv[2:] or DEFAULT_TARGETS
    nm = os.environ.get("NM", "nm")
    total = 0
    for target in targets:
        objects = object_files(build_dir, target)
        if not objects:
            print(f"{target}: no object files under {build_dir}", file=sys.stderr)
            return 2
        graph = uses_graph(nm, objects)
        found = loops(graph)
        total += len(found)
        print(f"{target}: {len(objects)} files, {len(found)} loop(s)")
        for number, component in enumerate(found, 1):
            members = set(component)
            print(f"  loop {number}: {len(component)} files")
            for unit in component:
                for used in sorted(graph[unit]):
                    if used in members:
                        names = graph[unit][used]
                        more = f", +{len(names) - SHOWN_SYMBOLS}" if len(names) > SHOWN_SYMBOLS else ""
                        print(f"    {unit} -> {used} ({', '.join(names[:SHOWN_SYMBOLS])}{more})")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
