#!/usr/bin/env bash
# An installed copy of the game plays a headless match from an unrelated working folder,
# reading its levels from the installed prefix rather than the source tree.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/share/throng/levels/arena.json"
# Mark the installed level, so the run shows which copy it read.
sed -i '0,/"name": *"[^"]*"/s//"name": "Installed copy"/' "$work/prefix/share/throng/levels/arena.json"
cd "$work"
out=$("$work/prefix/bin/throng" --headless --seed 3 --profile "$work/profile" 2>&1) || {
    echo "installed game failed:"; echo "$out"; exit 1; }
grep -q "Installed copy" <<<"$out" || { echo "did not play the installed level:"; echo "$out"; exit 1; }
grep -q "match over" <<<"$out" || { echo "no match end in:"; echo "$out"; exit 1; }
echo ok
