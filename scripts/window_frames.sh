#!/usr/bin/env bash
# Frame times of the window at 1280x720 on Mesa's software renderer, under Xvfb: a bot match
# on the bundled arena, then the arena crowded to about 2 000 members (333 a team) and to about
# 4 000 (667 a team), every figure walking on its shadow. Each line
# gives the median and 95th percentile of whole frames and of the game's own step within them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh # with python3, which makes the crowded arena below
cmake --preset release >/dev/null
cmake --build --preset release --target throng >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { # level file, starting crowd per team, frames
    mkdir -p "$work/profile"
    printf 'Levels 1\nPlayerAmount %s\nhouseLev 1\n' "$2" >"$work/profile/settings.txt"
    MESA_GL_VERSION_OVERRIDE=3.3 xvfb-run -a -s '-screen 0 1280x720x24' build/release/throng --bot --seed 8 \
        --level "$1" --profile "$work/profile" --screenshot "$work/last.png" --frames "$3" | tail -1
}
echo "arena: $(run levels/arena.json 7 1200)"
python3 - levels/arena.json "$work/crowded.json" <<'PY'
import json, sys
level = json.load(open(sys.argv[1]))
level["name"] = "Crowded arena"
level.setdefault("player", {})["slots"] = 4000
json.dump(level, open(sys.argv[2], "w"))
PY
# The first five seconds, while the crowds are at their peak (rivals soon thin them out).
echo "crowded: $(run "$work/crowded.json" 333 300)"
echo "crowded to 4000: $(run "$work/crowded.json" 667 300)"
