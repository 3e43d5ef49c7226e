#!/bin/sh
# Runs the exit host under Wine: EMULATOR PROGRAM. Wine itself sometimes
# dies of SIGSEGV (status 139) while it tears down a process whose threads
# are still running, with or without this library loaded (a plain program
# with four busy threads does it in about one run of twenty on a loaded
# machine). That status is Wine's, not the program's, so it is tried again,
# up to three times in all; any other failure counts at once.
tries=0
while :; do
  "$@"
  rc=$?
  tries=$((tries + 1))
  [ "$rc" -eq 139 ] && [ "$tries" -lt 3 ] || exit "$rc"
  echo "Wine died of SIGSEGV at process exit; trying again" >&2
done
