#!/usr/bin/env python3
"""Finds the C and C++ headers that tools going by file names cannot follow.

usage: scripts/check-headers.py [work tree]

Over the files that git tracks in the work tree (by default the one holding
this script) it reports:
- every C or C++ file without an extension but the two headers the layout
  names so (KEPT_WITHOUT_EXTENSION). An extensionless file is taken for one
  when a C or C++ file of the tree includes it by a quoted name, or when it
  reads as one: a line "#pragma once" or "#include", or an include guard.
- every include whose path climbs out of a directory (a ".." component): a
  header is reached by its file name, through the include directory that its
  target exports, so that it cannot be reached from a target that does not
  link its owner.
Prints each offender; exits 1 when there is one, 0 otherwise.
"""

import re
import subprocess
import sys
from pathlib import Path

# scripts/format-files.sh lists these two by name as well.
KEPT_WITHOUT_EXTENSION = {
    "CoreLibs/LoggerLib/Logger",
    "component/urx/system/datetime/posix/datetime",
}
SOURCE_EXTENSIONS = {".c", ".h", ".cc", ".cpp", ".hpp", ".inc"}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">\n]*)[">]', re.MULTILINE)
READS_AS_C = re.compile(
    r"^[ \t]*#[ \t]*(?:pragma[ \t]+once\b|include[ \t]*[<\"]|ifndef[ \t]+(\w+)[ \t]*\n[ \t]*#[ \t]*define[ \t]+\1\b)",
    re.MULTILINE,
)


def tracked_files(tree):
    out = subprocess.run(["git", "-C", str(tree), "ls-files", "-z"], check=True, capture_output=True).stdout
    return [name for name in out.decode("utf-8", "surrogateescape").split("\0") if name]


def text_of(path):
    """The file's text, or None for a binary file (one holding a NUL byte)."""
    data = path.read_bytes()
    if b"\0" in data:
        return None
    return data.decode("utf-8", "replace")


def includes(text):
    """(line number, directive, delimiter, included path) of each include."""
    for match in INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield line, match.group(0).strip(), match.group(1), match.group(2)


def main(argv):
    if len(argv) > 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    tree = Path(argv[1] if len(argv) > 1 else Path(__file__).resolve().parent.parent)
    files = tracked_files(tree)
    extensionless = {name for name in files if "." not in name.rsplit("/", 1)[-1]}
    texts = {}
    for name in files:
        if Path(name).suffix in SOURCE_EXTENSIONS or name in extensionless:
            text = text_of(tree / name)
            if text is not None:
                texts[name] = text

    # An extensionless file counts as C or C++ when it reads as such, or when
    # a quoted include names it, by its path or by the tail of it; what it
    # includes is then read too. Angle includes are left out: the standard
    # headers have no extension either.
    headers = {name for name in extensionless if name in texts and READS_AS_C.search(texts[name])}
    pending = headers | {name for name in texts if Path(name).suffix in SOURCE_EXTENSIONS}
    scanned = set()
    climbing = []
    while pending:
        name = pending.pop()
        scanned.add(name)
        for line, directive, delimiter, included in includes(texts[name]):
            if ".." in included.split("/"):
                climbing.append((name, line, directive))
            if delimiter == '"' and "." not in included.rsplit("/", 1)[-1]:
                named = {n for n in extensionless if n == included or n.endswith("/" + included)}
                headers |= named
                pending |= {n for n in named if n in texts and n not in scanned}

    unnamed = sorted(headers - KEPT_WITHOUT_EXTENSION)
    if unnamed:
        print("headers: C or C++ files without an extension (name them .h):")
        print("".join(f"  {name}\n" for name in unnamed), end="")
    if climbing:
        print("headers: includes by a path that climbs out of a directory (include by the file name):")
        print("".join(f"  {name}:{line}: {directive}\n" for name, line, directive in sorted(climbing)), end="")
    if unnamed or climbing:
        return 1
    print("headers: every C and C++ file named by its extension but the layout's two, no include by a path with ..")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
