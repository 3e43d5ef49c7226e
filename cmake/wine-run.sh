#!/bin/sh
# Runs a Windows program under Wine for ctest. The program's output goes to
# files first and is copied out once Wine returns: the first Wine program of
# a session can start Wine's background services, and those would otherwise
# keep ctest's output pipe open after the test ends, so ctest would wait on
# it until its timeout.
out=$(mktemp "${TMPDIR:-/tmp}/qelvan32-wine.XXXXXX") || exit 125
err="$out.err"
WINEDEBUG="${WINEDEBUG:--all}" wine "$@" > "$out" 2> "$err" < /dev/null
rc=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $rc
