#!/usr/bin/env bash
# Builds the Debian package: a release build installed under /usr (the game in /usr/games),
# packed by CPack. Prints the package's path as its last line.
#   scripts/package.sh [BUILD_DIR]     (default: build/package)
# THRONG_JOBS sets the build's parallelism (default: one job per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${1:-build/package}
cmake --preset package -B "$build" >/dev/null
cmake --build "$build" -j "${THRONG_JOBS:-$(nproc)}" >/dev/null
rm -f "$build"/throng_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/throng_*.deb
