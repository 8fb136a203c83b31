#!/usr/bin/env bash
# Side by side, in one run: framegrab's PCX encoder (Google Benchmark, one frame into a
# new file, the whole file in one write) against ffmpeg writing the same frames as PCX
# files, on a flat, a noisy and a camera-like frame, with the ratio for each.
#   bench/pcx_vs_ffmpeg.sh BUILD_DIR [FRAMES] [REPETITIONS]
set -euo pipefail
build=${1:-build}
frames=${2:-500}
repetitions=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A ours theirs
for kind in flat noisy camera; do
  "$build/bench/dump_bench_frames" "$kind" "$frames" > "$work/$kind.raw"
done
# Interleaved: one repetition of ours, then one of ffmpeg, for each kind in turn.
for ((rep = 1; rep <= repetitions; ++rep)); do
  for kind in flat noisy camera; do
    name=$(tr '[:lower:]' '[:upper:]' <<< "${kind:0:1}")${kind:1}
    "$build/bench/framegrab_bench" --benchmark_filter="BM_Encode${name}FrameToFile\$" --benchmark_format=csv \
      2>/dev/null | awk -F, '/BM_Encode/ { print $3 }' >> "$work/ours.$kind"
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s%N)
    ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/$kind.raw" -c:v pcx "$work/out/f%04d.pcx"
    end=$(date +%s%N)
    echo "$(( (end - start) / frames ))" | awk '{ print $1 / 1000 }' >> "$work/theirs.$kind"
  done
done
printf '%-8s %14s %14s %8s   (medians of %d interleaved runs; ffmpeg: %d frames, process start included)\n' \
  frame "ours us/frame" "ffmpeg us/frame" ratio "$repetitions" "$frames"
for kind in flat noisy camera; do
  ours[$kind]=$(median < "$work/ours.$kind")
  theirs[$kind]=$(median < "$work/theirs.$kind")
  awk -v k="$kind" -v o="${ours[$kind]}" -v t="${theirs[$kind]}" \
    'BEGIN { printf "%-8s %14.1f %14.1f %7.1fx\n", k, o, t, t / o }'
done
