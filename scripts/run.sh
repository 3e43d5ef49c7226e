#!/usr/bin/env bash
# Builds the native library and the qelvan tool, and shows its main job on
# the default catalogue (the one built from the shipped IGS table,
# examples/igs/receiver.ini): the shipped real RINEX headers read, their
# receivers resolved, and each checked against the shipped IGS site logs.
# Usage: scripts/run.sh [qelvan arguments...] (run on the same catalogue)
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else the cores.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset native > /dev/null
cmake --build --preset native -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target qelvan > /dev/null
if [ $# -eq 0 ]; then
  # The main job's status 1 reports what it found (here the phone logger's
  # type, which names no receiver), not a failure of the run.
  status=0
  build/native/bin/qelvan --dir examples/igs rinex --sitelogs tests/data/sitelogs tests/data/rinex/*.header.txt ||
    status=$?
  [ "$status" -le 1 ] || exit "$status"
  exit 0
fi
exec build/native/bin/qelvan --dir examples/igs "$@"
