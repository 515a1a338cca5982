#!/usr/bin/env bash
# Builds the game (Release) and plays: in a window when there is a display, otherwise one
# headless match. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target throng
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: playing one headless match (throng --headless)."
    set -- --headless
fi
exec build/release/throng "$@"
