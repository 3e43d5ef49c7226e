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
[ $# -eq 0 ] && set -- rinex --sitelogs tests/data/sitelogs tests/data/rinex/*.header.txt
exec build/native/bin/qelvan --dir examples/igs "$@"
