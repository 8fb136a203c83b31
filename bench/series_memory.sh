#!/usr/bin/env bash
# Peak memory of command A against the series' length: framegrab runs in a detached tmux
# session under /usr/bin/time, saves a series of N images (simulated card, instant timing,
# test chart) into a folder on the disk, and quits; /usr/bin/time gives its peak RSS. Each
# file in flight holds its frame (128 KiB) and a writer's encoding buffer (at most 258 KiB),
# so the peak may grow over a one-image series' by up to 64 x 386 KiB (the number in flight)
# and never with the series' length: each line shows its peak against that bound.
# Then the same for a headless run far longer than A goes (framegrab -o, PNG, records in
# CSV, up to HEADLESS_FRAMES, 10^6 by default): its resident memory read every second
# against the frames saved so far (anonymous, the process's own, apart from the pages of
# the libraries' files it has run, which the kernel brings in and takes back as it likes), the files deleted as they come so that the folder stays
# small (in /dev/shm when there is one: the disk's flushes would make a million files an
# hour's work, and they do not change what the process holds).
# Usage: bench/series_memory.sh [FRAMEGRAB, default build/src/framegrab] [FOLDER ON THE DISK, default /var/tmp]
set -euo pipefail
framegrab=$(realpath "${1:-build/src/framegrab}")
disk=${2:-/var/tmp}
work=$(mktemp -d "$disk/framegrab-series-memory-XXXXXX")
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
  local bound=$((base + 64 * 386)) status=within
  [ "$peak" -le "$bound" ] || status=OVER
  printf '%4d images  %4d files saved  peak RSS %7d KiB  bound %7d KiB  %s\n' "$count" \
    "$(find "$work/capture" -type f | wc -l)" "$peak" "$bound" "$status"
}

base=
for count in ${COUNTS:-1 16 64 128 400 999}; do
  measure "$count"
done

# The headless run: one line each time the frames saved pass a power of ten (and at the
# end), with the resident memory then and the peak so far.
headless_frames=${HEADLESS_FRAMES:-1000000}
fast=$work
[ -d /dev/shm ] && fast=$(mktemp -d /dev/shm/framegrab-series-memory-XXXXXX)
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work" "$fast"' EXIT
out="$fast/headless" records="$work/records.csv"
mkdir "$out"
/usr/bin/time -f '%M' -o "$work/time" \
  "$framegrab" --timing=instant -o "$out/f%07d.png" -n "$headless_frames" -q --metadata="$records" </dev/null &
timer=$!
pid=
until [ -n "$pid" ]; do pid=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null | tr -d ' '); done
next=1000 last=0
printf 'headless, %d frames, PNG and CSV records:\n' "$headless_frames"
while kill -0 "$pid" 2>/dev/null; do
  sleep 1
  # The newest file named tells how far the run is; every file named goes.
  newest=$(find "$out" -maxdepth 1 -name 'f*.png' -printf '%f\n' -delete | sort | tail -n 1)
  [ -n "$newest" ] && last=$((10#${newest:1:7}))
  status=$(cat "/proc/$pid/status" 2>/dev/null) || break
  field() { awk -v name="$1:" '$1 == name {print $2}' <<<"$status"; }
  if [ "$last" -ge "$next" ]; then
    # Anonymous memory is the process's own; the rest is the libraries' pages it has run.
    printf '%8d frames saved  RSS %7d KiB (anonymous %7d, files %7d)  peak %7d KiB  %3d threads\n' "$last" \
      "$(field VmRSS)" "$(field RssAnon)" "$(field RssFile)" "$(field VmHWM)" "$(field Threads)"
    while [ "$next" -le "$last" ]; do next=$((next * 10)); done
  fi
done
wait "$timer"
printf '%8d frames saved  records %d  peak %7d KiB\n' "$headless_frames" "$(($(wc -l <"$records") - 1))" \
  "$(tail -n 1 "$work/time")"

