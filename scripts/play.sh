#!/usr/bin/env bash
# Builds the game (Release) and plays one match. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target throng
if [ $# -eq 0 ]; then set -- --headless; fi
exec build/release/throng "$@"
