#!/usr/bin/env bash
# Builds the native library and the qelvan tool, and lists the receivers of
# the shipped sample catalogue. Usage: scripts/run.sh [qelvan arguments...]
# (default: list --all)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset native > /dev/null
cmake --build --preset native -j"$(nproc)" --target qelvan > /dev/null
[ $# -eq 0 ] && set -- list --all
exec build/native/bin/qelvan --dir examples "$@"
