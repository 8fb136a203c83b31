# shellcheck shell=bash disable=SC2154  # $bench is set by the script that sources this
# What the side-by-side scripts share, sourced by them with $bench set to framegrab_bench.

# The time of one benchmark run (mean of its iterations), in ms; $2 is the folder the
# benchmark writes into.
bench_ms() {
    FRAMEGRAB_BENCH_DIR=$2 "$bench" --benchmark_filter="^$1\$" --benchmark_format=json 2>/dev/null |
        /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["real_time"])'
}

# The wall time of a command, in ms.
wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))e-3
}
