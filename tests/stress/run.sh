#!/usr/bin/env bash
# Leaks, memory growth and threads, natively:
# - 1,000 load/free/reload cycles (and unloads of the library) under
#   valgrind: no leak, no invalid access;
# - the same 1,000 cycles without valgrind: the heap in use and the
#   resident size after the last cycle are those after cycle 100;
# - queries from 8 threads over one catalogue under ThreadSanitizer: no
#   report, and every thread gets the single-threaded answers.
# Builds in build/stress (plain) and build/stress-tsan.
# Usage: tests/stress/run.sh   (STRESS_CYCLES, STRESS_ROUNDS to change the counts)
set -euo pipefail
cd "$(dirname "$0")/../.."

cycles=${STRESS_CYCLES:-1000}
rounds=${STRESS_ROUNDS:-50}
jobs=$(nproc)
mkdir -p build

build() {  # build DIR CMAKE-ARGS...: configure and build, no warnings allowed
  local dir=$1; shift
  local log=$dir.log
  cmake -S tests/stress -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$log" 2>&1 ||
    { cat "$log"; return 1; }
  cmake --build "$dir" -j"$jobs" >> "$log" 2>&1 || { tail -50 "$log"; return 1; }
  if grep -E "warning:" "$log"; then echo "warnings in $dir"; return 1; fi
}

build build/stress
build build/stress-tsan -DQELVAN32_SANITIZE=thread

failed=0
step() {  # step NAME COMMAND...
  local name=$1; shift
  if "$@"; then echo "$name: ok"; else echo "$name: FAILED"; failed=1; fi
}

step "reload cycles under valgrind" \
  valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=1 \
    build/stress/reload_cycles "$cycles"
# Without glibc's per-thread cache: it keeps up to seven freed chunks of
# each size for reuse and counts them as in use, so the figure would move
# with the order of the frees rather than with what the library holds.
step "memory after $cycles cycles" \
  env GLIBC_TUNABLES=glibc.malloc.tcache_count=0 build/stress/reload_cycles "$cycles" --check-growth
step "queries from 8 threads under ThreadSanitizer" \
  env TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
    build/stress-tsan/query_threads "$rounds"
exit "$failed"
