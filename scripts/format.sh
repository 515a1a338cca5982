#!/usr/bin/env bash
# Formats the tracked C++ sources with the repository's .clang-format.
#
#   scripts/format.sh            rewrites every file that differs
#   scripts/format.sh --check    changes nothing; lists the files that differ and fails if any do
#   scripts/format.sh [--check] FILE...   the same, for the given files only
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
format=$(command -v clang-format || command -v clang-format-14) || {
  echo "clang-format is missing; scripts/deps.sh installs it" >&2
  exit 2
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $check -eq 0 ]; then
  "$format" -i -- "${files[@]}"
  exit 0
fi
# One run over every file; each complaint starts with its file's name.
status=0
report=$("$format" --dry-run --Werror -- "${files[@]}" 2>&1) || status=$?
if [ $status -eq 0 ]; then
  echo "format: ${#files[@]} files clean"
  exit 0
fi
mapfile -t differ < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ ${#differ[@]} -eq 0 ]; then
  echo "$report" >&2 # clang-format failed for another reason
else
  echo "not formatted (scripts/format.sh FILE... rewrites them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
fi
exit 1
