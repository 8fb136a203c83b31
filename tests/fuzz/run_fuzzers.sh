#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own tree and runs each for a fixed number
# of inputs, so that a loaded machine takes longer rather than testing less.
# Usage: run_fuzzers.sh SOURCE_DIR BUILD_DIR [TIMES] (TIMES the work, 1 unless told).
# Skips when clang is missing. JOBS sets the build's parallel jobs (every processor unless told).
set -euo pipefail
src=$1
build=$2
times=${3:-1}
# Inputs per target: about 20 s of work each on an idle machine.
declare -A runs=(
  [fuzz_key_decoder]=600000
  [fuzz_line_input]=425000
  [fuzz_pcx_reader]=290000
  [fuzz_program_loop]=2800
  [fuzz_source]=23000
)
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzers not run"
  exit 0
fi
# Library code gets the fuzzer's coverage and the sanitizers; only the targets link libFuzzer.
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFRAMEGRAB_TESTS=OFF -DFRAMEGRAB_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
status=0
summary="$build/summary.txt"
: > "$summary"
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ -z "${runs[$name]:-}" ]; then
    echo "$name: no number of inputs in $0: give it one" | tee -a "$summary"
    status=1
    continue
  fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$src/tests/fuzz/seeds/$name"
  log="$build/$name.log"
  started=$(date +%s.%N)
  if "$target" -runs=$((runs[$name] * times)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) >"$log" 2>&1; then
    seconds=$(awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }')
    executions=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "$name: $executions executions in $seconds s, no finding" | tee -a "$summary"
  else
    echo "$name: FINDING" | tee -a "$summary"; tail -n 40 "$log"; status=1
  fi
done
exit $status
