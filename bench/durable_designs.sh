#!/usr/bin/env bash
# The designs a durable series may use, side by side on the very bytes of framegrab's 999
# files, as whole processes (durable_designs: see its head for each design), beside
# framegrab -o itself, ffmpeg + sync -f and the plain-write floor; each case in turn in
# every round, the order reversed every other round, each on an empty folder after a sync
# of the file system. For each: wall and CPU time, the design's own write phase, and what
# the disk was given to write meanwhile (the device's sectors written: other programs'
# writes on the same disk count too).
# With NEIGHBOUR=MB, another program shares the disk: before each case it leaves MB of
# its own data unflushed (a file written, not synced: untimed), and all along it writes
# 4 KiB and fdatasync's it in a loop (fsync_neighbour.py); its latencies while each case
# runs show what the case costs it. A design that calls syncfs flushes that data too.
# DEFER_DELETES=1 keeps every round's files until the end (see side_by_side.sh).
#   bench/durable_designs.sh BUILD_DIR [FOLDER ON THE DISK, default /var/tmp] [ROUNDS, default 7] [FORMAT, default pcx]
set -euo pipefail
build=$(realpath "${1:-build}")
disk=${2:-/var/tmp}
rounds=${3:-7}
format=${4:-pcx}
designs="$build/bench/durable_designs"
framegrab="$build/src/framegrab"
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
side_by_side_start "$disk" framegrab-durable-designs "${NEIGHBOUR:+a neighbour with $NEIGHBOUR MB unflushed}"
mkdir "$work/spans"
out="$work/out"
device=$(basename "$(findmnt -no SOURCE --target "$disk")")
sectors_written() { awk '{ print $7 }' "/sys/class/block/$device/stat"; }

fresh_folder "$work/src"
"$framegrab" -o "$work/src/abc%03d.$format" -n 999 --timing=instant -q
"$build/bench/dump_test_chart" 999 >"$work/frames.raw"

# name and durable_designs arguments, or a command of its own for the references.
declare -A args=(
    [plain]="plain"
    [each64]="each -w 64"
    [each64_rename]="each -w 64 -r"
    [each32]="each -w 32"
    [each16]="each -w 16"
    [each8]="each -w 8"
    [each64_range]="each -w 64 -s"
    [each16_range]="each -w 16 -s"
    [group_syncfs_b32_w4]="group -w 4 -b 32 -f syncfs"
    [group_syncfs_b128_w4]="group -w 4 -b 128 -f syncfs"
    [group_syncfs_b999_w1]="group -w 1 -b 999 -f syncfs"
    [group_range_b32_w4]="group -w 4 -b 32 -f range"
    [group_range_b128_w4]="group -w 4 -b 128 -f range"
)
# CASES="each16 group_syncfs_b128_w4 ..." times those designs alone, after framegrab -o,
# ffmpeg + sync -f and the plain floor, which always run.
default_cases="each64 each64_rename each32 each16 each8 each64_range each16_range group_syncfs_b32_w4
    group_syncfs_b128_w4 group_syncfs_b999_w1 group_range_b32_w4 group_range_b128_w4"
# shellcheck disable=SC2206  # the names are words
cases=(framegrab ffmpeg_sync plain ${CASES:-$default_cases})

if [ -n "${NEIGHBOUR:-}" ]; then
    mkdir "$work/neighbour"
    exec {neighbour_in}> >(exec /usr/bin/python3 "$bench_scripts/fsync_neighbour.py" "$work/neighbour" "$work/neighbour.log")
fi

one_case() {
    local name=$1
    fresh_folder "$out"
    if [ -n "${NEIGHBOUR:-}" ]; then
        # A new file, not the last one rewritten: ext4 starts writing back a file truncated
        # and rewritten as soon as it is closed.
        rm -f "$work/neighbour/dirty"
        dd if=/dev/zero of="$work/neighbour/dirty" bs=1M count="$NEIGHBOUR" status=none
    fi
    local before start
    before=$(sectors_written)
    start=$(date +%s.%N)
    case $name in
    framegrab)
        whole_round "$name" "$framegrab" -o "$out/abc%03d.$format" -n 999 --timing=instant -q ;;
    ffmpeg_sync)
        whole_round "$name" "${ffmpeg_then_sync[@]}" "$work/frames.raw" "$format" "$out/abc%03d.$format" "$out" ;;
    *)
        # shellcheck disable=SC2086  # the design's arguments are words
        whole_round "$name" "$designs" ${args[$name]} "$work/src" "$out" >"$work/internal"
        awk '{ print $4, $6 }' "$work/internal" >>"$times/$name.write" ;;
    esac
    echo "$start $(date +%s.%N) $(( ($(sectors_written) - before) / 2048 ))" >>"$work/spans/$name"
}

for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        for c in "${cases[@]}"; do one_case "$c"; done
    else
        for ((i = ${#cases[@]} - 1; i >= 0; i--)); do one_case "${cases[i]}"; done
    fi
done
[ -z "${NEIGHBOUR:-}" ] || exec {neighbour_in}>&-

labels=()
for c in "${cases[@]}"; do labels+=("$c=${args[$c]:-}"); done
labels[0]="framegrab=framegrab -o, whole process"
labels[1]="ffmpeg_sync=ffmpeg + sync -f"
bytes=$(du -sb "$work/src" | cut -f1)
/usr/bin/python3 "$bench_scripts/side_by_side_report.py" "$times" \
    "999 durable $format files ($((bytes / 1000000)) MB), in $disk${NEIGHBOUR:+, a neighbour with $NEIGHBOUR MB unflushed}" \
    "${labels[@]}"

# Round by round ratios against ffmpeg + sync -f and the plain-write floor (medians), each
# design's own write phase, the disk's writes during each case, and the neighbour's
# fdatasync latencies while it ran.
sleep 0.2
/usr/bin/python3 - "$work" "${cases[@]}" <<'PY'
import os, statistics, sys
work, cases = sys.argv[1], sys.argv[2:]
log = os.path.join(work, "neighbour.log")
samples = []
if os.path.exists(log):
    with open(log) as f:
        samples = [tuple(map(float, line.split())) for line in f if len(line.split()) == 2]
def rounds(name):
    with open(os.path.join(work, "times", name)) as f:
        return [tuple(map(float, l.split())) for l in f]
ffmpeg, plain = rounds("ffmpeg_sync"), rounds("plain")
def ratio(name, other, column):
    return statistics.median(a[column] / b[column] for a, b in zip(rounds(name), other))
print(f"  {'case':22s} {'wall/ffmpeg+sync':>16s} {'wall/plain':>10s} {'cpu/ffmpeg+sync':>15s} {'own write ms':>12s}"
      f" {'its cpu ms':>10s} {'disk MB':>8s}"
      + (f" {'neighbour fdatasync ms: median':>31s} {'p99':>7s} {'n':>5s}" if samples else ""))
for name in cases:
    write = os.path.join(work, "times", name + ".write")
    own, cpu = "-", "-"
    if os.path.exists(write):
        rows = [tuple(map(float, l.split())) for l in open(write)]
        own = f"{statistics.median(r[0] for r in rows):.0f}"
        cpu = f"{statistics.median(r[1] for r in rows):.0f}"
    spans = [tuple(map(float, l.split())) for l in open(os.path.join(work, "spans", name))]
    disk = statistics.median(s[2] for s in spans)
    line = (f"  {name:22s} {ratio(name, ffmpeg, 0):16.2f} {ratio(name, plain, 0):10.2f} {ratio(name, ffmpeg, 1):15.2f}"
            f" {own:>12s} {cpu:>10s} {disk:8.0f}")
    if samples:
        during = sorted(lat for t, lat in samples if any(a <= t <= b for a, b, _ in spans))
        if during:
            p99 = during[min(len(during) - 1, int(len(during) * 0.99))]
            line += f" {statistics.median(during):31.1f} {p99:7.1f} {len(during):5d}"
    print(line)
if samples:
    quiet = sorted(lat for _, lat in samples)
    print(f"  neighbour over the whole run: median {statistics.median(quiet):.1f} ms, {len(quiet)} samples")
PY
