#!/usr/bin/env bash
# Peak memory, time and outcome of starting on hostile lists of other files: a
# self-referencing HLS master playlist, HLS playlists whose segment is a FIFO or /dev/zero,
# a self-referencing concat list. framegrab is started without a terminal, so it either
# refuses the source or loads it and then refuses the terminal; each run is held to 60 s
# and 2 GiB of address space, so that an unbounded one ends here.
# Usage: bench/list_memory.sh [FRAMEGRAB ...] (default build/src/framegrab)
set -uo pipefail
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
own_work_folder "${TMPDIR:-/tmp}" framegrab-list-memory

mkfifo "$work/fifo.ts"
ln -s /dev/zero "$work/zero.ts"
segment=$'#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n'
printf '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n' >"$work/self.m3u8"
printf '%sfifo.ts\n#EXT-X-ENDLIST\n' "$segment" >"$work/fifo.m3u8"
printf '%szero.ts\n#EXT-X-ENDLIST\n' "$segment" >"$work/zero.m3u8"
printf 'ffconcat version 1.0\nfile self.ffconcat\n' >"$work/self.ffconcat"

for binary in "${@:-build/src/framegrab}"; do
  framegrab=$(realpath "$binary")
  for name in self.m3u8 fifo.m3u8 zero.m3u8 self.ffconcat; do
    (ulimit -v $((2 * 1024 * 1024)); exec /usr/bin/time -o "$work/time" -f '%M %e %x' \
      timeout 60 "$framegrab" --source="$work/$name" </dev/null >/dev/null 2>"$work/stderr")
    read -r peak_kib seconds status <<<"$(tail -n 1 "$work/time")"
    printf '%s %-14s status %3s  peak %7d KiB  %6.2f s  %s\n' "$binary" "$name" "$status" "$peak_kib" \
      "$seconds" "$(head -c 150 "$work/stderr" | head -n 1 | sed "s|$work/||g")"
  done
done
