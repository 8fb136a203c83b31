#!/usr/bin/env bash
# Side by side, in one run: framegrab's PCX encoder (Google Benchmark, one frame into a
# new file, the whole file in one write, in process) against ffmpeg writing the same
# frames as PCX files, on a flat, a noisy and a camera-like frame, with the ratio for each.
# ffmpeg's cost of a frame leaves its start-up and exit out: each round times it on FRAMES
# frames and on one, and takes (t(FRAMES) - t(1)) / (FRAMES - 1). Each ffmpeg run starts on
# an empty folder after a sync of the file system.
#   bench/pcx_vs_ffmpeg.sh BUILD_DIR [FRAMES, default 500] [ROUNDS, default 7] [FOLDER, default $TMPDIR or /tmp]
set -euo pipefail
build=${1:-build}
frames=${2:-500}
rounds=${3:-7}
bench="$build/bench/framegrab_bench"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
side_by_side_start "${4:-${TMPDIR:-/tmp}}" framegrab-pcx-vs-ffmpeg

ffmpeg_round() {
    local kind=$1 count=$2
    fresh_folder "$work/out"
    whole_round "ffmpeg.$kind.$count" ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/$kind.raw" \
        -frames:v "$count" -c:v pcx "$work/out/f%04d.pcx"
}

for kind in flat noisy camera; do
    "$build/bench/dump_bench_frames" "$kind" "$frames" >"$work/$kind.raw"
done
# Interleaved: a round of ours, then of ffmpeg (its long run and its one-frame run, in
# turns), for each kind in turn.
for ((r = 0; r < rounds; r++)); do
    for kind in flat noisy camera; do
        name=$(tr '[:lower:]' '[:upper:]' <<<"${kind:0:1}")${kind:1}
        bench_round "ours.$kind" "BM_Encode${name}FrameToFile" "$work"
        if ((r % 2 == 0)); then
            ffmpeg_round "$kind" "$frames"; ffmpeg_round "$kind" 1
        else
            ffmpeg_round "$kind" 1; ffmpeg_round "$kind" "$frames"
        fi
    done
done
for kind in flat noisy camera; do
    paste -d' ' "$times/ffmpeg.$kind.$frames" "$times/ffmpeg.$kind.1" |
        awk -v n="$frames" '{ print ($1 - $4) * 1000 / (n - 1), ($2 - $5) * 1000 / (n - 1) }' >"$times/ffmpeg.$kind"
    # ours is in ms a frame: in us, as ffmpeg's.
    awk '{ print $1 * 1000 }' "$times/ours.$kind" >"$times/ours_us.$kind"
done
/usr/bin/python3 "$bench_scripts/side_by_side_report.py" "$times" \
    "PCX, one frame into a new file (ffmpeg: $frames frames less one, start-up out)" --unit us \
    ours_us.flat="framegrab, flat" ffmpeg.flat="ffmpeg, flat" \
    ours_us.noisy="framegrab, noisy" ffmpeg.noisy="ffmpeg, noisy" \
    ours_us.camera="framegrab, camera-like" ffmpeg.camera="ffmpeg, camera-like" \
    --ratio ffmpeg.flat/ours_us.flat --ratio ffmpeg.noisy/ours_us.noisy --ratio ffmpeg.camera/ours_us.camera
