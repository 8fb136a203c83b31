#!/usr/bin/env bash
# A durable series of 999 frames beside ffmpeg and the disk's floors, side by side in one
# run, each case in turn in every round, the order reversed every other round; medians of
# the rounds and the median of each round's own ratio. Whole processes with whole processes:
#   - framegrab -o DIR/abc%03d.EXT -n 999 --timing=instant -q: the test chart's first 999
#     frames, each file's data flushed before its name appears, the folder at the end (the
#     series writer command A uses);
#   - ffmpeg writing the same frames as files of the same format, then `sync -f`; and alone;
#   - the plain-write floor: the very bytes of framegrab's files, created, written, closed,
#     then one syncfs (durable_designs plain);
#   - the same-durability floor with framegrab's parallelism: 64 writers, each file unnamed,
#     written, fdatasync'd, then named in order, the folder flushed (durable_designs each);
# and, for PCX, in process with in process: command A's series (BM_Series999, its prompts
# typed by a scripted keyboard) beside the two floors' own write phases (their processes'
# start and the reading of their sources left out).
# Every case starts on an empty folder, after a sync of the file system: deleting or
# writing back an earlier case's files is never inside a timing.
#   bench/series_vs_ffmpeg.sh BUILD_DIR [FOLDER ON THE DISK, default /var/tmp] [ROUNDS, default 7] [FORMATS, default "pcx png tiff"]
set -euo pipefail
build=$(realpath "${1:-build}")
disk=${2:-/var/tmp}
rounds=${3:-7}
formats=${4:-pcx png tiff}
bench="$build/bench/framegrab_bench"
designs="$build/bench/durable_designs"
framegrab="$build/src/framegrab"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
side_by_side_start "$disk" framegrab-vs-ffmpeg
out="$work/out"
# ffmpeg gets the very frames the series saves: the test chart's first 999.
"$build/bench/dump_test_chart" 999 >"$work/frames.raw"

# The part of a floor's output that is its own write phase, appended to $times/NAME.
internal_round() {
    awk '{ print $4 }' "$work/internal" >>"$times/$1"
    rm -f "$work/internal"
}

one_case() {
    local format=$1 kind=$2
    fresh_folder "$out"
    case $kind in
    framegrab)
        whole_round framegrab "$framegrab" -o "$out/abc%03d.$format" -n 999 --timing=instant -q ;;
    ffmpeg_sync)
        whole_round ffmpeg_sync "${ffmpeg_then_sync[@]}" "$work/frames.raw" "$format" "$out/abc%03d.$format" "$out" ;;
    ffmpeg)
        whole_round ffmpeg ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/frames.raw" -c:v "$format" \
            "$out/abc%03d.$format" ;;
    plain)
        whole_round plain "$designs" plain "$work/src" "$out" >"$work/internal"
        internal_round plain_write ;;
    each64)
        whole_round each64 "$designs" each -w 64 "$work/src" "$out" >"$work/internal"
        internal_round each64_write ;;
    series)
        bench_round series BM_Series999/iterations:3/real_time "$work" ;;
    esac
}

for format in $formats; do
    times="$work/times/$format"
    mkdir "$times"
    # The floors write framegrab's own files of this format, byte for byte.
    fresh_folder "$work/src"
    "$framegrab" -o "$work/src/abc%03d.$format" -n 999 --timing=instant -q
    cases=(framegrab ffmpeg_sync ffmpeg plain each64)
    [ "$format" != pcx ] || cases+=(series)
    for ((r = 0; r < rounds; r++)); do
        order=("${cases[@]}")
        if ((r % 2 == 1)); then
            order=()
            for ((i = ${#cases[@]} - 1; i >= 0; i--)); do order+=("${cases[i]}"); done
        fi
        for kind in "${order[@]}"; do
            one_case "$format" "$kind"
        done
    done
    bytes=$(du -sb "$work/src" | cut -f1)
    in_process=()
    [ "$format" != pcx ] || in_process=(series="command A, in process" plain_write="plain, its write phase only"
        each64_write="each64, its write phase only"
        --ratio series/plain_write --ratio series/each64_write)
    /usr/bin/python3 "$bench_scripts/side_by_side_report.py" "$times" \
        "999 durable $format files ($((bytes / 1000000)) MB), in $disk" \
        framegrab="framegrab -o (whole process)" ffmpeg_sync="ffmpeg + sync -f" ffmpeg="ffmpeg alone" \
        plain="plain writes + one syncfs" each64="64 writers, fdatasync each" "${in_process[@]}" \
        --ratio framegrab/ffmpeg_sync --ratio framegrab/plain --ratio framegrab/each64 --ratio each64/plain
    rm -rf "$work/src"
done
