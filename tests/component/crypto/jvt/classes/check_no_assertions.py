#!/usr/bin/env python3
"""check_no_assertions.py --nm <nm> [--objdump <objdump>] <library>...
                          [--program <program> --components <file>...]...

Fails when a library holds a site of the framework's assertions, or when, in
a linked program, a function of the crypto components reaches one.

Every live assertion site keeps its own failure counter, a symbol named after
the counter's class template; a function that asserts reads that counter.
The crypto components are built without assertions, so none of their objects
may hold a site. In a program their functions are those of namespace crypto
that the --components files (their module, or their objects) define; from
each, every function it calls or jumps to, or whose address it takes, is
followed, and none of those may read a counter: the linker must never have
given them an asserting copy of a framework function in place of their own.
"""

import argparse
import bisect
import collections
import re
import subprocess
import sys

GUARD = "urx_assert_call_once_guard<"
COMPONENT = re.compile(r"^(?:(?:non-)?virtual thunk to |covariant return thunk to )?crypto::")
HEADER = re.compile(r"^([0-9a-f]+) <(.*)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$")
DIRECT_TARGET = re.compile(r"^([0-9a-f]+) <")
ADDRESS_COMMENT = re.compile(r"# ([0-9a-f]+) <")
# The text symbols of nm: global and local code.
NM_TEXT = re.compile(r"^[0-9a-fA-F]+ [Tt] (.+)$")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("FAIL: %s: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def check_library(nm, library):
    symbols = run([nm, "-C", library])
    if not symbols.strip():
        print("FAIL: %s has no symbols to inspect" % library)
        return False
    sites = sum(1 for line in symbols.splitlines() if GUARD in line)
    if sites:
        print("FAIL: %s holds %d assertion counter symbols" % (library, sites))
        return False
    print("OK: no assertion in %s" % library)
    return True


def component_functions(nm, files):
    names = set()
    for line in run([nm, "-C", "--defined-only"] + files).splitlines():
        match = NM_TEXT.match(line)
        if match and COMPONENT.match(match.group(1)):
            names.add(match.group(1))
    return names


def check_program(objdump, nm, program, components):
    own = component_functions(nm, components)
    if not own:
        print("FAIL: %s define no function of the crypto components" % " ".join(components))
        return False
    starts, names = [], []
    edges = collections.defaultdict(set)
    asserting = set()
    current = None
    for line in run([objdump, "-d", "--no-show-raw-insn", "-C", program]).splitlines():
        match = HEADER.match(line)
        if match:
            current = int(match.group(1), 16)
            starts.append(current)
            names.append(match.group(2))
            continue
        match = INSTRUCTION.match(line)
        if not match or current is None:
            continue
        mnemonic, operands = match.group(2), match.group(3)
        if GUARD in operands:
            asserting.add(current)
        if mnemonic.startswith(("call", "j")):
            target = DIRECT_TARGET.match(operands)
            if target:
                edges[current].add(int(target.group(1), 16))
        target = ADDRESS_COMMENT.search(operands)
        if target:
            edges[current].add(int(target.group(1), 16))
    order = sorted(range(len(starts)), key=lambda i: starts[i])
    starts = [starts[i] for i in order]
    names = [names[i] for i in order]
    name_at = dict(zip(starts, names))

    def function_of(address):
        i = bisect.bisect_right(starts, address) - 1
        return starts[i] if i >= 0 else None

    roots = [address for address in starts if name_at[address] in own]
    if not roots:
        print("FAIL: %s holds no function of the crypto components" % program)
        return False
    came_from = {address: None for address in roots}
    queue = collections.deque(roots)
    reached = []
    while queue:
        address = queue.popleft()
        if address in asserting:
            reached.append(address)
            continue
        for target in sorted(edges.get(address, ())):
            function = function_of(target)
            if function is not None and function not in came_from:
                came_from[function] = address
                queue.append(function)
    if not reached:
        print("OK: none of the %d functions of the crypto components in %s reaches an assertion"
              % (len(roots), program))
        return True
    print("FAIL: %s: %d asserting functions are reached from the crypto components" % (program, len(reached)))
    for address in reached:
        path = []
        while address is not None:
            path.append(name_at[address])
            address = came_from[address]
        print("  %s" % "\n    called from ".join(path))
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--objdump")
    parser.add_argument("libraries", nargs="*")
    parser.add_argument("--program", action="append", default=[])
    parser.add_argument("--components", nargs="+", action="append", default=[])
    args = parser.parse_args()
    if len(args.program) != len(args.components) or (args.program and not args.objdump):
        parser.error("each --program needs --components, and programs need --objdump")
    ok = True
    for library in args.libraries:
        ok = check_library(args.nm, library) and ok
    for program, components in zip(args.program, args.components):
        ok = check_program(args.objdump, args.nm, program, components) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
