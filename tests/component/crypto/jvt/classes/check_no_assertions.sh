#!/bin/sh
# check_no_assertions.sh <nm> <library>...
# Fails when a library holds a site of the framework's assertions: every live
# site keeps its own failure counter, a symbol named after the counter's
# class template. The crypto components are built without assertions, so
# none of their objects may hold one.
set -u

nm_tool=$1
shift
status=0
for lib in "$@"; do
    syms=$("$nm_tool" -C "$lib" 2>/dev/null)
    if [ -z "$syms" ]; then
        echo "FAIL: $lib has no symbols to inspect"
        status=1
        continue
    fi
    sites=$(printf '%s\n' "$syms" | grep -c 'urx_assert_call_once_guard')
    if [ "$sites" -ne 0 ]; then
        echo "FAIL: $lib holds $sites assertion counter symbols"
        status=1
    else
        echo "OK: no assertion in $lib"
    fi
done
exit $status
