#!/usr/bin/env bash
# Peak memory of loading a --source folder: many large pictures and many small ones, PNG
# and JPEG. framegrab is started without a terminal, so it loads the source, then refuses
# the terminal and exits; /usr/bin/time reports its peak RSS. The budget is
# 1.5 x (pictures x 128 KiB) + 64 MB.
# Usage: bench/source_memory.sh [FRAMEGRAB] (default build/src/framegrab)
set -euo pipefail
framegrab=$(realpath "${1:-build/src/framegrab}")
# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
own_work_folder "${TMPDIR:-/tmp}" framegrab-source-memory

# A folder of COUNT copies (hard links: the program still decodes each one) of one picture
# of the test pattern, in colour or in PIX_FMT.
make_folder() {
  local name=$1 count=$2 size=$3 ext=$4 pix_fmt=${5:-}
  mkdir -p "$work/$name"
  ffmpeg -v error -f lavfi -i "testsrc=size=$size" -frames:v 1 ${pix_fmt:+-pix_fmt "$pix_fmt"} "$work/$name.$ext"
  for i in $(seq -w 1 "$count"); do
    ln "$work/$name.$ext" "$work/$name/$i.$ext"
  done
}

measure() {
  local name=$1 count=$2
  local status peak_kib budget_kib seconds
  /usr/bin/time -o "$work/time" -f '%M %e' "$framegrab" --source="$work/$name" </dev/null >/dev/null \
    2>"$work/stderr" || true
  if ! grep -q "terminal" "$work/stderr"; then
    echo "$name: not loaded: $(cat "$work/stderr")" >&2
    exit 1
  fi
  read -r peak_kib seconds <<<"$(tail -n 1 "$work/time")"
  budget_kib=$(( count * 128 * 3 / 2 + 64 * 1024 ))
  status=within
  [ "$peak_kib" -le "$budget_kib" ] || status=OVER
  printf '%-28s %6d pictures  peak %7d KiB  budget %7d KiB  %s  %6.2f s\n' \
    "$name" "$count" "$peak_kib" "$budget_kib" "$status" "$seconds"
}

make_folder large-png 40 8192x8192 png
make_folder large-grey-png 40 8192x8192 png gray
make_folder large-jpeg 40 8192x8192 jpg
make_folder small-png 3000 640x480 png
make_folder small-jpeg 3000 640x480 jpg
for name in large-png large-grey-png large-jpeg small-png small-jpeg; do
  measure "$name" "$(find "$work/$name" -type f | wc -l)"
done
