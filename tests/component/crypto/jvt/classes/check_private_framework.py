#!/usr/bin/env python3
"""check_private_framework.py --nm <nm> --readelf <readelf> --namespace <ns>
       --module <file>... --framework <library> --rest <library>...

Fails when the crypto components' module could share a framework function,
or any inline function, with the rest of the program. Such a function is
compiled into every object that uses it, here without assertions and there
with them, and the final link keeps one copy for all; the module must
therefore leave nothing to that choice:
- it defines globally only its own interface, strong symbols and the vtables
  and type information of the classes of its namespace: every other weak or
  unique definition (inline functions, template instances, the framework's
  classes, static data of inline functions) is local, so that no other copy
  can replace it and it replaces no other;
- none of its global definitions is also defined by the rest: a class of
  its own whose vtable the rest defines too would have one vtable, with one
  side's copies of its inline functions, for both;
- it keeps no section group, which the final link would match by name alone;
- it takes nothing from the application side's framework library: every
  framework function it calls is its own copy.
"""

import argparse
import re
import subprocess
import sys

WEAK = set("VWuvw")
STRONG = set("ABCDGRST")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("FAIL: %s: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def symbols(nm, files, *options):
    """(type, name) pairs of nm's listing, names as linked (mangled)."""
    pairs = []
    for line in run([nm] + list(options) + files).splitlines():
        fields = line.split()
        if len(fields) == 3 and len(fields[1]) == 1:
            pairs.append((fields[1], fields[2]))
        elif len(fields) == 2 and fields[0] in ("U", "w", "v"):
            pairs.append((fields[0], fields[1]))
    return pairs


def demangle(names):
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return result.stdout.splitlines() if result.returncode == 0 else names


def report(title, names):
    names = sorted(names)
    shown = demangle(names[:8])
    print("FAIL: %s: %d, such as" % (title, len(names)))
    for name in shown:
        print("  %s" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--namespace", required=True)
    parser.add_argument("--module", nargs="+", required=True)
    parser.add_argument("--framework", required=True)
    parser.add_argument("--rest", nargs="+", required=True)
    args = parser.parse_args()

    module = args.module[0] if len(args.module) == 1 else "%d objects given as the module" % len(args.module)
    exported = symbols(args.nm, args.module, "-g", "--defined-only")
    if not exported:
        print("FAIL: %s: no global definition, so not the module" % module)
        return 1
    ok = True

    classes = re.compile(r"^_ZT[VIS]N%d%s" % (len(args.namespace), re.escape(args.namespace)))
    weak = {name for kind, name in exported if kind in WEAK and not classes.match(name)}
    if weak:
        report("%s: weak or unique definitions that the final link may exchange are global" % module, weak)
        ok = False

    own = {name for kind, name in exported if kind in STRONG or classes.match(name)}
    rest = {name for kind, name in symbols(args.nm, args.rest, "--defined-only") if kind not in "Uwv"}
    shared = own & rest
    if shared:
        report("%s: global definitions that the rest (%s) makes too" % (module, " ".join(args.rest)), shared)
        ok = False

    framework = {name for kind, name in symbols(args.nm, [args.framework], "--defined-only") if kind not in "Uwv"}
    taken = {name for kind, name in symbols(args.nm, args.module, "-u") if name in framework}
    if taken:
        report("%s: symbols taken from %s" % (module, args.framework), taken)
        ok = False

    groups = [line for line in run([args.readelf, "-g", "-W"] + args.module).splitlines()
              if line.lstrip().upper().startswith("COMDAT GROUP")]
    if groups:
        print("FAIL: %s: %d section groups kept" % (module, len(groups)))
        ok = False

    if ok:
        print("OK: %s keeps its framework copy and its inline functions to itself; %d symbols of its own are global"
              % (module, len(own)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
