#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own tree and runs each for a bounded
# time. Usage: run_fuzzers.sh SOURCE_DIR BUILD_DIR [SECONDS]. Skips when clang is missing.
set -euo pipefail
src=$1
build=$2
seconds=${3:-20}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzers not run"
  exit 0
fi
# Library code gets the fuzzer's coverage and the sanitizers; only the targets link libFuzzer.
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFRAMEGRAB_TESTS=OFF -DFRAMEGRAB_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
status=0
summary="$build/summary.txt"
: > "$summary"
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$src/tests/fuzz/seeds/$name"
  log="$build/$name.log"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) >"$log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') executions in ${seconds} s, no finding" | tee -a "$summary"
  else
    echo "$name: FINDING" | tee -a "$summary"; tail -n 40 "$log"; status=1
  fi
done
exit $status
