#!/usr/bin/env bash
# Side by side, in one run, each case timed in turn in every round (medians of the rounds):
#   - our series of 999 images as command A makes it (read-out from the simulated card,
#     encoding, each file's data flushed before its name appears, the folder at the end);
#   - ffmpeg writing 999 PCX files of the same frames, followed by `sync` of the file system;
#   - ffmpeg alone;
#   - the bandwidth floor: the very bytes of our 999 files in plain writes, then one `sync`
#     of the file system, nothing durable on the way;
#   - the folder's floor one file after another: a plain loop writing the same bytes with
#     the same flushes (and once without them, on the disk and on tmpfs, for their cost).
# Each case starts from an empty folder whose emptying is on the disk already: removing the
# previous round's files is never inside a timing.
#   bench/series_vs_ffmpeg.sh BUILD_DIR [FOLDER ON THE DISK, default /var/tmp] [ROUNDS, default 5]
set -euo pipefail
build=${1:-build}
disk=${2:-/var/tmp}
rounds=${3:-5}
work=$(mktemp -d "$disk/framegrab-vs-ffmpeg-XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/framegrab_bench"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"

fresh_out() {
    rm -rf "$work/out" && mkdir "$work/out" && sync -f "$work"
}
ffmpeg_pcx() {
    ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$work/frames.raw" -c:v pcx "$work/out/abc%03d.pcx"
}
ffmpeg_pcx_sync() {
    ffmpeg_pcx && sync -f "$work/out"
}

# ffmpeg gets the very frames the series saves: the test chart's first 999.
"$build/bench/dump_test_chart" 999 > "$work/frames.raw"
declare -A runs
for ((r = 0; r < rounds; r++)); do
    runs[series]+="$(bench_ms BM_Series999/iterations:3/real_time "$work") "
    fresh_out
    runs[ffmpeg_sync]+="$(wall_ms ffmpeg_pcx_sync) "
    fresh_out
    runs[ffmpeg]+="$(wall_ms ffmpeg_pcx) "
    runs[bandwidth]+="$(bench_ms BM_BandwidthFloor999/iterations:3/real_time "$work") "
    runs[floor]+="$(bench_ms BM_DiskFloor999/1/iterations:3/real_time "$work") "
    runs[floor_noflush]+="$(bench_ms BM_DiskFloor999/0/iterations:3/real_time "$work") "
    runs[tmpfs_floor]+="$(bench_ms BM_DiskFloor999/1/iterations:3/real_time /dev/shm) "
    runs[tmpfs_floor_noflush]+="$(bench_ms BM_DiskFloor999/0/iterations:3/real_time /dev/shm) "
done

/usr/bin/python3 - "$disk" "$rounds" \
    "${runs[series]}" "${runs[ffmpeg_sync]}" "${runs[ffmpeg]}" "${runs[bandwidth]}" "${runs[floor]}" "${runs[floor_noflush]}" \
    "${runs[tmpfs_floor]}" "${runs[tmpfs_floor_noflush]}" <<'PY'
import statistics, sys
disk, rounds = sys.argv[1], sys.argv[2]
med = [statistics.median(float(x) for x in s.split()) for s in sys.argv[3:]]
series, ffsync, ff, band, floor, nofl, tfloor, tnofl = med
print(f"999 images, medians of {rounds} interleaved rounds, files in {disk}")
print(f"  A series, durable                  {series:8.1f} ms  {series / 999:.3f} ms/image")
print(f"  ffmpeg + sync                      {ffsync:8.1f} ms  ratio A / (ffmpeg + sync) = {series / ffsync:.2f}")
print(f"  ffmpeg alone                       {ff:8.1f} ms  ratio A / ffmpeg = {series / ff:.2f}")
print(f"  bandwidth floor: writes + one sync {band:8.1f} ms  ratio A / bandwidth floor = {series / band:.2f}")
print(f"  one after another, same flushes    {floor:8.1f} ms  ratio A / that = {series / floor:.2f}")
print(f"  floor without the flushes          {nofl:8.1f} ms")
print(f"  flush cost per file, disk          {(floor - nofl) / 999:.3f} ms")
print(f"  flush cost per file, tmpfs         {(tfloor - tnofl) / 999:.3f} ms  (floor {tfloor:.1f} ms, without {tnofl:.1f} ms)")
PY
