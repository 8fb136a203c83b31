#!/usr/bin/env bash
# Side by side, in one run, each case timed in turn in every round, the order reversed
# every other round (medians of the rounds):
#   - command A's series of 999 PCX images (BM_Series999: the series command in process,
#     its prompts typed by a scripted keyboard);
#   - the headless capture of 999 PCX frames (BM_Headless999: run_headless in process, as
#     the binary calls it), from the same simulated card at instant timing;
#   - the framegrab binary itself, `framegrab -o DIR/abc%03d.pcx -n 999 --timing=instant -q`,
#     wall time, start-up and exit included;
# all writing onto the same disk; then the cost of encoding one frame in each format.
#   bench/headless_vs_series.sh BUILD_DIR [FOLDER ON THE DISK, default /var/tmp] [ROUNDS, default 5]
set -euo pipefail
build=${1:-build}
disk=${2:-/var/tmp}
rounds=${3:-5}
work=$(mktemp -d "$disk/framegrab-headless-vs-series-XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/framegrab_bench"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
framegrab="$build/src/framegrab"

# The wall time of the binary's headless run onto a fresh folder, in ms.
binary_ms() {
    rm -rf "$work/out" && mkdir "$work/out"
    wall_ms "$framegrab" -o "$work/out/abc%03d.pcx" -n 999 --timing=instant -q </dev/null
}

declare -A runs
series() { runs[series]+="$(bench_ms BM_Series999/iterations:3/real_time "$work") "; }
headless() { runs[headless]+="$(bench_ms BM_Headless999/iterations:3/real_time "$work") "; }
binary() { runs[binary]+="$(binary_ms) "; }
# The order turns round every other round: the disk still writing back what the case
# before left weighs on whichever comes next.
for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        series; headless; binary
    else
        binary; headless; series
    fi
done
formats=$("$bench" --benchmark_filter='^BM_FrameFile/' --benchmark_format=json 2>/dev/null)

/usr/bin/python3 - "$disk" "$rounds" "${runs[series]}" "${runs[headless]}" "${runs[binary]}" "$formats" <<'PY'
import json, statistics, sys
disk, rounds = sys.argv[1], sys.argv[2]
series, headless, binary = [statistics.median(float(x) for x in s.split()) for s in sys.argv[3:6]]
spread = {name: (min(float(x) for x in s.split()), max(float(x) for x in s.split()))
          for name, s in zip(("series", "headless", "binary"), sys.argv[3:6])}
print(f"999 PCX frames at --timing=instant, medians of {rounds} interleaved rounds, files in {disk}")
print(f"  A series (in process)              {series:8.1f} ms  {series / 999:.3f} ms/frame"
      f"  (rounds {spread['series'][0]:.0f}-{spread['series'][1]:.0f})")
print(f"  headless (in process)              {headless:8.1f} ms  {headless / 999:.3f} ms/frame"
      f"  (rounds {spread['headless'][0]:.0f}-{spread['headless'][1]:.0f})  ratio headless / A = {headless / series:.2f}")
print(f"  framegrab -o, whole process        {binary:8.1f} ms  {binary / 999:.3f} ms/frame"
      f"  (rounds {spread['binary'][0]:.0f}-{spread['binary'][1]:.0f})  ratio binary / A = {binary / series:.2f}")
runs = {b["label"]: b for b in json.loads(sys.argv[6])["benchmarks"]}
pcx = runs["pcx"]["real_time"]
print("encoding one frame (us, file bytes, against PCX):")
for name in ("pcx", "png", "tiff", "pgm"):
    b = runs[name]
    print(f"  {name:5s} {b['real_time']:9.1f} us  {b['file_bytes']:9.0f} bytes  x{b['real_time'] / pcx:.1f}")
PY
