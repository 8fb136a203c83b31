# shellcheck shell=bash disable=SC2154  # $bench is set by the script that sources this
# What the side-by-side scripts share, sourced by them with $bench set to framegrab_bench.
bench_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A new folder PARENT/PREFIX-XXXXXX in $work, removed when the script ends in any way:
# at its exit by the trap, and when it is killed by a remover that holds a pipe from it.
own_work_folder() {
    work=$(mktemp -d "$1/$2-XXXXXX")
    # shellcheck disable=SC2034  # the descriptor is held open, never used: its closing is the signal
    exec {own_work_guard}> >(exec /usr/bin/python3 "$bench_scripts/own_folder.py" --remove-when-closed "$work")
    trap 'rm -rf "$work"' EXIT
}

# The start of a side-by-side run: its own folder (as own_work_folder), $times in it for
# the cases' rounds, and the load printed, with NOTE after it.
side_by_side_start() {
    own_work_folder "$1" "$2"
    times="$work/times"
    mkdir "$times"
    echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg)${3:+; $3}"
}

# One in-process benchmark's round appended to $times/NAME: the wall time of one iteration
# (the mean of its iterations), in ms. No CPU: the benchmark library counts its main
# thread's alone, not the writers'; whole_round counts every thread.
bench_round() {
    local name=$1 filter=$2 folder=$3
    TMPDIR=$folder FRAMEGRAB_BENCH_DIR=$folder "$bench" --benchmark_filter="^$filter\$" --benchmark_format=json \
        2>/dev/null | /usr/bin/python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print(b["real_time"] * scale)' >>"$times/$name"
}

# ffmpeg writing the raw grey frames RAW as CODEC files named PATTERN, then `sync -f` of
# FOLDER: one command for whole_round, followed by RAW CODEC PATTERN FOLDER.
# shellcheck disable=SC2016,SC2034  # the arguments expand in the shell it starts; used by the scripts
ffmpeg_then_sync=(sh -c 'ffmpeg -v error -f rawvideo -pix_fmt gray -s 512x256 -i "$1" -c:v "$2" "$3" && sync -f "$4"' sh)

# One whole process's round appended to $times/NAME: "WALL_MS CPU_MS PEAK_KIB", start-up
# and exit included, CPU and peak over every process it waited for.
whole_round() {
    local name=$1
    shift
    /usr/bin/python3 "$bench_scripts/whole_process.py" "$times/$name" -- "$@"
}

# An empty folder whose emptying, and everything written before, is on the disk already:
# no timing that follows pays for an earlier case's files. With DEFER_DELETES=1 the earlier
# files are set aside in the work folder, not deleted, until the script ends: on ext4
# without a journal, the inode allocator passes over every inode freed in the last minutes,
# looking each up under a lock, so that creating files just after deleting as many costs
# far more processor time (and many writers contend for that lock), by how many of the new
# folder's inodes fall where the old ones were.
fresh_folder() {
    if [ "${DEFER_DELETES:-0}" = 1 ] && [ -e "$1" ]; then
        mv "$1" "$(mktemp -u "$1.set-aside-XXXXXX")"
    else
        rm -rf "$1"
    fi
    mkdir "$1" && sync -f "$(dirname "$1")"
}
