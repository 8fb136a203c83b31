#!/usr/bin/env bash
# Side by side, in one run: framegrab's PCX encoder (Google Benchmark, per frame into a
# file) against ffmpeg writing the same kind of frames as PCX files.
#   bench/pcx_vs_ffmpeg.sh BUILD_DIR [FRAMES]
set -euo pipefail
build=${1:-build}
frames=${2:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/framegrab_bench" --benchmark_filter='BM_Encode' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=console 2>/dev/null | grep -E 'median'

# The same frames for ffmpeg: noise, and a flat grey.
head -c $((512 * 256 * frames)) /dev/urandom > "$work/noisy.raw"
/usr/bin/python3 -c "import sys; sys.stdout.buffer.write(bytes([0x80]) * (512 * 256 * $frames))" > "$work/flat.raw"
for kind in flat noisy; do
  mkdir -p "$work/$kind"
  start=$(date +%s.%N)
  ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/$kind.raw" -c:v pcx "$work/$kind/f%04d.pcx"
  end=$(date +%s.%N)
  /usr/bin/python3 -c "print(f'ffmpeg {\"$kind\":6s} {($end - $start) / $frames * 1e6:10.1f} us per frame ($frames frames, process start included)')"
done
