#!/usr/bin/env bash
# Installs the Debian packages Throng builds against, only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev librecast-dev
  libsdl2-dev libimgui-dev libstb-dev libgl-dev libegl-dev xvfb xauth fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream python3 python3-jsonschema
  # CI's other builds and checks: clang (the clang and fuzz presets), libFuzzer's runtime,
  # and clang-format for scripts/format.sh.
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q || true
$sudo apt-get install -y -q "${missing[@]}"
