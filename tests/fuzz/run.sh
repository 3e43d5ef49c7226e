#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seeds, FUZZ_JOBS
# (default 2) at a time; fails on any crash, sanitizer report, leak,
# timeout or out-of-memory. The library's two targets run FUZZ_SECONDS
# each (default 60), the tool's readers FUZZ_READER_SECONDS each
# (default 20).
#
# A longer run, e.g. an hour each, four at a time:
#   FUZZ_SECONDS=3600 FUZZ_READER_SECONDS=3600 FUZZ_JOBS=4 tests/fuzz/run.sh
# Some of them only:
#   tests/fuzz/run.sh sitelog_fuzz geodesyml_fuzz
# Findings are kept in build/fuzz/artifacts/; replay one with
#   build/fuzz/catalogue_fuzz build/fuzz/artifacts/catalogue_fuzz-crash-...
# The inputs each run finds are kept in build/fuzz/corpus-<target>/ and
# seed the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."

library_seconds=${FUZZ_SECONDS:-60}
reader_seconds=${FUZZ_READER_SECONDS:-20}
jobs=${FUZZ_JOBS:-2}
build=build/fuzz
mkdir -p build "$build"

# target | seconds | dictionary | longest input | seed folders
targets=(
  "profile_fuzz|$library_seconds|ini.dict|8192|tests/fuzz/corpus"
  "catalogue_fuzz|$library_seconds|ini.dict|8192|tests/fuzz/corpus"
  "sitelog_fuzz|$reader_seconds|sitelog.dict|16384|tests/data/sitelogs tests/data/geodesyml"
  "geodesyml_fuzz|$reader_seconds|geodesyml.dict|32768|tests/data/geodesyml"
  "rinex_header_fuzz|$reader_seconds|rinex.dict|8192|tests/data/rinex"
  "antex_fuzz|$reader_seconds|antex.dict|8192|tests/fuzz/seeds/antex"
  "decompress_fuzz|$reader_seconds|compress.dict|8192|tests/fuzz/seeds/compressed tests/data/compress"
  "roundtrip_fuzz|$reader_seconds|compress.dict|8192|tests/data/rinex"
)
if [ $# -gt 0 ]; then
  chosen=()
  for name in "$@"; do
    found=
    for row in "${targets[@]}"; do [ "${row%%|*}" = "$name" ] && chosen+=("$row") && found=1; done
    [ -n "$found" ] || { echo "no fuzz target $name"; exit 2; }
  done
  targets=("${chosen[@]}")
fi

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >> "$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
if grep -E "warning:" "$build.log"; then echo "warnings in the fuzz build"; exit 1; fi

mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz() {  # fuzz ROW: one bounded run; the log goes to build/fuzz/TARGET.log
  local target seconds dict max seeds
  IFS='|' read -r target seconds dict max seeds <<< "$1"
  local corpus=$build/corpus-$target
  mkdir -p "$corpus"
  # shellcheck disable=SC2086  # the seed folders are words
  "$build/$target" "$corpus" $seeds \
    -dict="tests/fuzz/$dict" -max_len="$max" -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" > "$build/$target.log" 2>&1
}

report() {  # report TARGET STATUS
  local target=$1
  if [ "$2" -eq 0 ]; then
    echo "$target: $(grep -aE '^stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}') runs, no finding"
  else
    echo "$target: FINDING (log: $build/$target.log)"
    grep -aE -A30 "ERROR|runtime error|_fuzz:|Test unit written" "$build/$target.log" | head -60 || true
    failed=1
  fi
}

# At most jobs runs at once; each is reported when it ends.
failed=0
declare -A running=()  # pid -> target
reap() {  # reap N: reports the runs that ended, until fewer than N are left
  local pid status
  while :; do
    for pid in "${!running[@]}"; do
      kill -0 "$pid" 2>/dev/null && continue
      status=0
      wait "$pid" || status=$?
      report "${running[$pid]}" "$status"
      unset "running[$pid]"
    done
    [ "${#running[@]}" -lt "$1" ] && return
    sleep 1
  done
}
for row in "${targets[@]}"; do
  reap "$jobs"
  fuzz "$row" &
  running[$!]=${row%%|*}
done
reap 1
exit "$failed"
