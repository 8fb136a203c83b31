#!/usr/bin/env bash
# Side by side, in one run: a whole series of 999 images as command A makes it (read-out
# from the simulated card included), against ffmpeg writing 999 frames of the same size
# as PCX files (the frames already in memory, so ffmpeg only encodes and writes).
#   bench/series_vs_ffmpeg.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/framegrab_bench" --benchmark_filter='BM_Series999' 2>/dev/null | grep -E 'BM_Series999'

# ffmpeg gets the very frames the series saves: the test chart's first 999.
"$build/bench/dump_test_chart" 999 > "$work/frames.raw"
mkdir -p "$work/out"
start=$(date +%s.%N)
ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/frames.raw" -c:v pcx "$work/out/abc%03d.pcx"
end=$(date +%s.%N)
/usr/bin/python3 -c "print(f'ffmpeg writing the same 999 PCX files: {($end - $start) * 1000:8.1f} ms, {($end - $start):.3f} ms per image')"
