#!/usr/bin/env bash
# Builds every target and runs every test: native and the Python package,
# 32- and 64-bit Windows under Wine, the sanitizer build, and the extra
# suites (consumer, fuzzing, stress) when present. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (a shared machine), else the cores.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

scripts/deps.sh
. scripts/wine-env.sh
wine_start
trap wine_stop EXIT

failed=0
run() {  # run NAME COMMAND...: runs a step, remembers a failure, goes on
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; else echo "=== $name: FAILED"; failed=$((failed + 1)); fi
}
suite() {  # suite PRESET: configure, build (no warnings allowed) and test one preset
  local log=build/log-$1.txt
  cmake --preset "$1" > "$log" 2>&1 || { cat "$log"; return 1; }
  cmake --build --preset "$1" -j"$jobs" >> "$log" 2>&1 || { tail -50 "$log"; return 1; }
  if grep -E "warning:" "$log"; then echo "warnings in the $1 build"; return 1; fi
  ctest --preset "$1" -j"$jobs"
}

# The Python package's tests, through the native build's library and tool,
# with an interpreter that has pytest (Debian's, where another python3 comes
# first); they also build the package with pip (as many jobs as the suites)
# and install it into plain venvs.
python_tests() {
  local py
  for py in /usr/bin/python3 python3; do
    if "$py" -c "import pytest" > /dev/null 2>&1; then
      QELVAN32_LIBRARY="$PWD/build/native/lib/libqelvan32.so" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
        "$py" -m pytest -q -p no:cacheprovider python/tests
      return
    fi
  done
  echo "no python3 with pytest (Debian: python3-pytest)"; return 1
}

win64_suite() { wine_check_win64 && suite win64; }

mkdir -p build
run "native" suite native
run "python" python_tests
run "win32 (Wine)" suite win32
run "win64 (Wine)" win64_suite
run "asan" suite asan
for extra in tests/consumer/run.sh tests/stress/run.sh tests/fuzz/run.sh; do
  [ -x "$extra" ] && run "$extra" "$extra"
done

echo
if [ "$failed" -ne 0 ]; then echo "$failed step(s) FAILED"; exit 1; fi
echo "all steps passed"
