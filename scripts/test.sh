#!/usr/bin/env bash
# Builds everything with the sanitizers on and runs every test; arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j "$(nproc)" "$@" # e.g. -LE match for a quick run
