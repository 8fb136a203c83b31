#!/usr/bin/env bash
# Side by side, in one run, each case timed in turn in every round, the order reversed
# every other round (medians of the rounds, and of each round's own ratio):
#   in process, beside each other:
#   - command A's series of 999 PCX images (BM_Series999: the series command in process,
#     its prompts typed by a scripted keyboard);
#   - the headless capture of 999 PCX frames (BM_Headless999: run_headless in process, as
#     the binary calls it), from the same simulated card at instant timing;
#   whole processes, beside each other:
#   - the framegrab binary, `framegrab -o DIR/abc%03d.pcx -n 999 --timing=instant -q`, and
#     the same for one frame: what the 998 more frames cost, start-up and exit taken out,
#     is set beside the in-process capture's cost of 998 frames;
# all writing onto the same disk, each case on an empty folder after a sync of the file
# system (deleting the previous round's files is never inside a timing); then the cost of
# encoding one frame in each format.
#   bench/headless_vs_series.sh BUILD_DIR [FOLDER ON THE DISK, default /var/tmp] [ROUNDS, default 7]
set -euo pipefail
build=$(realpath "${1:-build}")
disk=${2:-/var/tmp}
rounds=${3:-7}
bench="$build/bench/framegrab_bench"
framegrab="$build/src/framegrab"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
side_by_side_start "$disk" framegrab-headless-vs-series

binary() {
    local count=$1
    fresh_folder "$work/out"
    whole_round "binary$count" "$framegrab" -o "$work/out/abc%03d.pcx" -n "$count" --timing=instant -q
}
series() { sync -f "$work" && bench_round series BM_Series999/iterations:3/real_time "$work"; }
headless() { sync -f "$work" && bench_round headless BM_Headless999/iterations:3/real_time "$work"; }
for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        series; headless; binary 999; binary 1
    else
        binary 1; binary 999; headless; series
    fi
done
# What 998 more frames cost the binary, round by round, beside the in-process capture's
# cost of as many.
paste -d' ' "$times/binary999" "$times/binary1" | awk '{ print $1 - $4, $2 - $5 }' >"$times/binary998"
awk '{ print $1 * 998 / 999 }' "$times/headless" >"$times/headless998"
/usr/bin/python3 "$bench_scripts/side_by_side_report.py" "$times" \
    "999 PCX frames at --timing=instant, in $disk" \
    series="command A, in process" headless="headless capture, in process" \
    binary999="framegrab -o, 999 frames" binary1="framegrab -o, 1 frame" \
    binary998="the binary's 998 more frames" headless998="in process, as many frames" \
    --ratio headless/series --ratio binary998/headless998

formats=$(TMPDIR=$work "$bench" --benchmark_filter='^BM_FrameFile/' --benchmark_format=json 2>/dev/null)
/usr/bin/python3 - "$formats" <<'PY'
import json, sys
runs = {b["label"]: b for b in json.loads(sys.argv[1])["benchmarks"]}
pcx = runs["pcx"]["real_time"]
print("encoding one frame of the test chart (us, file bytes, against PCX):")
for name in ("pcx", "png", "tiff", "pgm"):
    b = runs[name]
    print(f"  {name:5s} {b['real_time']:9.1f} us  {b['file_bytes']:9.0f} bytes  x{b['real_time'] / pcx:.1f}")
PY
