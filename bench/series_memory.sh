#!/usr/bin/env bash
# Peak memory against a series' length, in two parts.
# Command A, up to its 999 images: framegrab runs in a detached tmux session under
# /usr/bin/time, saves a series of N images (simulated card, instant timing, test chart)
# into a folder on the disk, and quits; /usr/bin/time gives its peak RSS. Each file in
# hand holds its frame (128 KiB) until it is named, and each of the 4 writers an encoding
# buffer (at most 258 KiB), so the peak may grow over a one-image series' by up to
# 128 x 128 + 4 x 258 KiB (the files in hand, the writers) and never with the series'
# length: each line shows its peak against that bound.
# The headless capture, up to FRAMES (default 10^6) frames in one run: its peak read as
# the 10^3rd, 10^4th, ... file is named (bench/headless_memory.py: the files are removed as
# they are named, so the disk holds a few at a time), then ffmpeg's image2 writer the same
# way up to PEER_FRAMES (default 10^5; HEADLESS_PEER=0 leaves it out). HEADLESS_FORMAT
# chooses the format: png by default, 2.4 kB a frame, where pgm writes 131 kB a frame
# (131 GB for a million, all of it flushed). HEADLESS_RECORDS=1 adds a CSV record a file.
# Usage: bench/series_memory.sh [FRAMEGRAB, default build/src/framegrab] [FOLDER ON THE DISK, default /var/tmp] [FRAMES]
set -euo pipefail
framegrab=$(realpath "${1:-build/src/framegrab}")
disk=${2:-/var/tmp}
frames=${3:-1000000}
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
own_work_folder "$disk" framegrab-series-memory
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

screen() { tmux -S "$socket" capture-pane -p -t mem; }
wait_for() {
  local text=$1 tries=0
  until screen | grep -qF -- "$text"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 6000 ]; then
      echo "never saw: $text" >&2
      screen >&2
      exit 1
    fi
    sleep 0.01
  done
}
keys() { tmux -S "$socket" send-keys -t mem "$@"; }

measure() {
  local count=$1
  rm -rf "$work/capture" && mkdir "$work/capture"
  tmux -S "$socket" new-session -d -s mem -x 80 -y 25 -c "$work" \
    "/usr/bin/time -f '%M' -o '$work/time' '$framegrab' --preview=none --timing=instant --drive=C:'$work'; sleep 60"
  wait_for "Commande :"
  keys A
  wait_for "Entrer le nombre"
  keys -l "$count"
  keys Enter
  wait_for "Entrer les 3 premieres"
  keys -l mem
  keys Enter
  wait_for "[y/n]?"
  keys y
  wait_for "terminée"
  keys q
  wait_for "[y/n]"
  keys y
  until [ -s "$work/time" ]; do sleep 0.01; done
  tmux -S "$socket" kill-server 2>/dev/null || true
  local peak
  peak=$(tail -n 1 "$work/time")
  rm -f "$work/time"
  [ -n "$base" ] || base=$peak
  local bound=$((base + 128 * 128 + 4 * 258)) status=within
  [ "$peak" -le "$bound" ] || status=OVER
  printf '%4d images  %4d files saved  peak RSS %7d KiB  bound %7d KiB  %s\n' "$count" \
    "$(find "$work/capture" -type f | wc -l)" "$peak" "$bound" "$status"
}

echo "command A; load $(cut -d' ' -f1 /proc/loadavg) at the start"
base=
for count in ${COUNTS:-1 16 64 128 400 999}; do
  measure "$count"
done

mkdir "$work/headless"
peer=() records=()
[ "${HEADLESS_RECORDS:-0}" = 0 ] || records=(--records)
[ "${HEADLESS_PEER:-1}" = 0 ] || peer=(--peer --peer-frames "${PEER_FRAMES:-100000}")
/usr/bin/python3 "$bench_scripts/headless_memory.py" "$framegrab" "$work/headless" --frames "$frames" \
  --format "${HEADLESS_FORMAT:-png}" "${records[@]}" "${peer[@]}"
