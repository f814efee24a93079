#!/bin/sh
# check_constant_descriptions.sh <nm> <file>...
# Fails unless every description of a program type (urx::rtti::type_of) in
# a file is a constant the compiler built: read-only data, and no guard
# variable, which only a description built on its first use needs. A file
# that holds no description at all fails too, so that the check cannot pass
# by finding nothing.
set -u

nm_tool=$1
shift
status=0
for file in "$@"; do
    syms=$("$nm_tool" -C --format=sysv "$file" 2>/dev/null)
    if [ -z "$syms" ]; then
        echo "FAIL: $file has no symbols to inspect"
        status=1
        continue
    fi
    descriptions=$(printf '%s\n' "$syms" | grep '^urx::rtti::type_of_impl<')
    if [ -z "$descriptions" ]; then
        echo "FAIL: $file holds no description of a program type"
        status=1
        continue
    fi
    # sysv format: name|value|class|type|size|line|section
    writable=$(printf '%s\n' "$descriptions" | awk -F'|' '$7 !~ /^\.rodata/' | wc -l)
    guards=$(printf '%s\n' "$syms" | grep -c '^guard variable for urx::rtti::')
    if [ "$writable" -ne 0 ] || [ "$guards" -ne 0 ]; then
        echo "FAIL: $file holds $writable descriptions outside read-only data and $guards guard variables"
        status=1
    else
        echo "OK: the descriptions in $file are constants"
    fi
done
exit $status
