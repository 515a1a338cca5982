#!/usr/bin/env bash
# The kill test: a process saving settings is killed with SIGKILL at random moments, again
# and again on one profile, and after every kill the settings file must be whole, with each
# key at its old or its new value (tests/tools/store_saver.cpp says exactly which states).
# Too slow for the default suite; run it by hand after touching the store.
#
#   scripts/kill_test.sh [KILLS]     (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-300}
[[ "$kills" =~ ^[0-9]+$ ]] || { echo "usage: scripts/kill_test.sh [KILLS]" >&2; exit 2; }

scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug --target store_saver
saver=build/debug/store_saver
export ASAN_OPTIONS=detect_leaks=0

work=$(mktemp -d /tmp/throng-kill-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
profile="$work/profile"
done_saves=0
for ((i = 1; i <= kills; i++)); do
  "$saver" save "$profile" >"$work/acks" 2>"$work/err" &
  pid=$!
  # Anywhere from start-up to a few hundred saves in.
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -s "$work/err" ]; then
    echo "kill $i: the saver failed:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  # Saves done: the last one the saver reported, or where the last check found the file.
  last=$(tail -n 1 "$work/acks" 2>/dev/null || true)
  [[ "$last" =~ ^[0-9]+$ ]] && ((last > done_saves)) && done_saves=$last
  if ! found=$("$saver" check "$profile" "$done_saves"); then
    echo "kill $i: the settings file is not what $done_saves or $((done_saves + 1)) saves leave" >&2
    exit 1
  fi
  done_saves=$found
done
echo "kill test: $kills kills, $done_saves saves, the file always whole and every key at its old or new value"
