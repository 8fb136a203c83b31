#!/usr/bin/env bash
# Where a camera's frames go in a headless capture, counted by the kernel's user-space
# probes (perf probe, as root) on Aravis and on framegrab itself while
# `framegrab -o DIR/c%05d.png -n FRAMES --source=genicam:127.0.0.1,AcquisitionFrameRate=RATE`
# runs against Aravis's simulated camera in a network namespace of its own:
#   - the whole frames Aravis hands over (arv_stream_timeout_pop_buffer and the
#     arv_stream_try_pop_buffer calls that found a newer one), and those of them the camera
#     thread let go unread because a newer one was queued behind;
#   - the pictures the card froze (LiveSource::hold; render_newest in builds before it), and
#     the card thread's status reads, its waits for a frame between them
#     (LiveSource::wait_ready, woken by the frame; SteadyClock::pause in builds before it)
#     and the time they took;
# with CAP_NET_RAW (Aravis receives through a packet socket) and without it (a plain UDP
# socket). The probes are removed at the end.
#   bench/camera_drops.sh BUILD_DIR [FRAMES, default 2000] [RATE, default 1000] [FOLDER, default /var/tmp]
set -euo pipefail
build=$(realpath "${1:-build}")
frames=${2:-2000}
rate=${3:-1000}
framegrab="$build/src/framegrab"
if [ "${FRAMEGRAB_BENCH_NETNS:-}" != 1 ]; then
    export FRAMEGRAB_BENCH_NETNS=1
    # shellcheck disable=SC2016  # expanded by the shell in the namespace
    exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
own_work_folder "${4:-/var/tmp}" framegrab-camera-drops
aravis=$(ldconfig -p | awk '!found && /libaravis-0.8.so.0 / { print $NF; found = 1 }')
# The address of a function of framegrab's, by its whole name (awk reads nm to the end:
# an early exit would fail the pipe).
address() { nm -C "$framegrab" | awk -v f="$1" '!found && $2 == "T" && substr($0, index($0, $3)) == f { print "0x" $1; found = 1 }'; }
# A probe on a function's return is named with __return after the name it is given.
probes=(probe_fg_drops:status probe_fg_drops:pause probe_fg_drops:paused__return probe_fg_drops:frozen
    probe_arv_drops:popped__return probe_arv_drops:newer__return)
cleanup() {
    perf probe -q -d 'probe_fg_drops:*' 2>/dev/null || true
    perf probe -q -d 'probe_arv_drops:*' 2>/dev/null || true
    [ -z "${camera:-}" ] || kill "$camera" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
perf probe -q -x "$framegrab" -a "probe_fg_drops:status=$(address 'machine::SimCard::status()')"
nanoseconds='std::chrono::duration<long, std::ratio<1l, 1000000000l> >'
pause=$(address "machine::LiveSource::wait_ready(unsigned long, $nanoseconds) const")
[ -n "$pause" ] || pause=$(address "machine::SteadyClock::pause($nanoseconds) const")
perf probe -q -x "$framegrab" -a "probe_fg_drops:pause=$pause"
perf probe -q -x "$framegrab" -a "probe_fg_drops:paused=$pause%return"
picture='std::span<unsigned char, 131072ul>, machine::LiveSource::Facts*'
frozen=$(address "machine::LiveSource::hold($picture)")
[ -n "$frozen" ] || frozen=$(address "machine::LiveSource::render_newest($picture) const")
perf probe -q -x "$framegrab" -a "probe_fg_drops:frozen=$frozen"
# shellcheck disable=SC2016  # $retval is perf's, not the shell's
perf probe -q -x "$aravis" -a 'probe_arv_drops:popped=arv_stream_timeout_pop_buffer%return $retval'
# shellcheck disable=SC2016
perf probe -q -x "$aravis" -a 'probe_arv_drops:newer=arv_stream_try_pop_buffer%return $retval'

arv-fake-gv-camera-0.8 -i 127.0.0.1 -s "FGDROPS$$" >/dev/null 2>&1 &
camera=$!
until arv-tool-0.8 -a 127.0.0.1 control DeviceID 2>/dev/null | grep -q "FGDROPS$$"; do sleep 0.1; done
echo "load $(cut -d' ' -f1 /proc/loadavg) at the start; $frames frames, the camera asked for $rate/s"
for mode in packet-socket udp-socket; do
    runner=()
    [ "$mode" = packet-socket ] || runner=(setpriv --inh-caps=-net_raw --bounding-set=-net_raw)
    fresh_folder "$work/out"
    rm -f "$work/records.csv"
    events=()
    for p in "${probes[@]}"; do events+=(-e "$p"); done
    perf record -q -o "$work/perf.data" "${events[@]}" -- "${runner[@]}" "$framegrab" -o "$work/out/c%05d.png" \
        -n "$frames" -q --source="genicam:127.0.0.1,AcquisitionFrameRate=$rate" --metadata="$work/records.csv"
    perf script -i "$work/perf.data" -F time,event,trace 2>/dev/null >"$work/events"
    /usr/bin/python3 - "$mode" "$work/events" "$work/records.csv" <<'PY'
import collections, csv, datetime, sys
mode, events, records = sys.argv[1:]
count = collections.Counter()
paused, since = 0.0, None
for line in open(events):
    fields = line.split()
    t, name = float(fields[0].rstrip(":")), fields[1].rstrip(":").split(":")[1].removesuffix("__return")
    if name in ("popped", "newer") and line.rstrip().endswith("=0x0"):
        continue  # nothing there
    count[name] += 1
    if name == "pause":
        since = t
    elif name == "paused" and since is not None:
        paused, since = paused + t - since, None
times = [datetime.datetime.fromisoformat(r["time_utc"].replace("Z", "+00:00")).timestamp()
         for r in csv.DictReader(open(records, newline=""))]
seconds = times[-1] - times[0]
delivered = count["popped"] + count["newer"]
print(f"{mode}: {len(times)} saved at {(len(times) - 1) / seconds:.0f}/s; Aravis delivered {delivered} whole frames,"
      f" the camera thread let {count['newer']} go for a newer one, the card froze {count['frozen']};"
      f" the card thread read its status {count['status']} times and waited {count['pause']} times,"
      f" {paused:.2f} s of the capture's {seconds:.2f} s")
PY
done
