#!/bin/sh
# check_program_libraries.sh <program> [extended regular expression]
# Fails when the program loads a Boost or an ICU shared library, or one whose
# name matches the expression. Boost is linked from its archives, and ICU,
# which only the compiled part of Boost.Locale would bring, stays out: every
# start of the program would otherwise pay the dynamic loader for them.
set -u

prog=$1
extra=${2:-}
needed=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    echo "FAIL: no shared library listed by $prog (not a dynamic program?)"
    exit 1
fi
found=$(printf '%s\n' "$needed" | grep -E "^(lib(boost_|icu)${extra:+|$extra})")
if [ -n "$found" ]; then
    echo "FAIL: $prog loads:"
    printf '%s\n' "$found"
    exit 1
fi
echo "OK: $prog loads only:"
printf '%s\n' "$needed"
exit 0
