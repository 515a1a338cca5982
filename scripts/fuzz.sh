#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang with ASan and UBSan) and runs each for
# SECONDS (default 60), all at once, on the seeds in tests/fuzz/corpus with their dictionary.
#
#   scripts/fuzz.sh [SECONDS]
#
# The growing corpus stays in build/fuzz/corpus/<target>. An input that crashes, leaks or
# times out is written to build/fuzz/found/<target>/; copy it to tests/fuzz/found/<target>/
# and the normal test suite (FuzzReplay) replays it from then on. Logs: build/fuzz/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2; }

scripts/deps.sh # clang and libFuzzer's runtime among them
compiler=$(command -v clang++ || command -v clang++-14)

cmake --preset fuzz -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build --preset fuzz

# target  seeds  dictionary  longest input
targets=(
  "level_file level level.dict 8192"
  "level_match level level.dict 8192"
  "store store store.dict 4096"
)
out=build/fuzz
pids=()
for t in "${targets[@]}"; do
  read -r name seeds dict maxlen <<<"$t"
  mkdir -p "$out/corpus/$name" "$out/found/$name"
  # -timeout: one input running this long is a hang. -rss_limit_mb: the largest map the
  # loader accepts needs about a gigabyte for its navigation build under the sanitizers.
  "$out/${name}_fuzz" "$out/corpus/$name" "tests/fuzz/corpus/$seeds" \
    -dict="tests/fuzz/$dict" -max_len="$maxlen" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/found/$name/" \
    >"$out/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  read -r name _ <<<"${targets[$i]}"
  if wait "${pids[$i]}"; then result="clean"; else result="FAILED (see $out/$name.log)"; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "$name: $runs executions in ${seconds} s, $result"
done
exit $status
