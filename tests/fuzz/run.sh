#!/usr/bin/env bash
# Builds the two libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS (default 60)
# from the committed seeds; fails on any crash, sanitizer report, leak,
# timeout or out-of-memory. Both targets run at once, one per core.
#
# A longer run, e.g. an hour each:
#   FUZZ_SECONDS=3600 tests/fuzz/run.sh
# Findings are kept in build/fuzz/artifacts/; replay one with
#   build/fuzz/catalogue_fuzz build/fuzz/artifacts/catalogue_fuzz-crash-...
# The inputs each run finds are kept in build/fuzz/corpus-<target>/ and
# seed the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
mkdir -p build

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >> "$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
if grep -E "warning:" "$build.log"; then echo "warnings in the fuzz build"; exit 1; fi

mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz() {  # fuzz TARGET: one bounded run; the log goes to build/fuzz/TARGET.log
  local target=$1 corpus=$build/corpus-$1
  mkdir -p "$corpus"
  "$build/$target" "$corpus" tests/fuzz/corpus \
    -dict=tests/fuzz/ini.dict -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" > "$build/$target.log" 2>&1
}

pids=()
for target in profile_fuzz catalogue_fuzz; do
  fuzz "$target" & pids+=($!)
done
failed=0
i=0
for target in profile_fuzz catalogue_fuzz; do
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}') runs, no finding"
  else
    echo "$target: FINDING (log: $build/$target.log)"
    grep -E -A30 "ERROR|runtime error|catalogue_fuzz:|profile_fuzz:|Test unit written" \
      "$build/$target.log" | head -60 || true
    failed=1
  fi
  i=$((i + 1))
done
exit "$failed"
