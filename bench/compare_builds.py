#!/usr/bin/env python3
"""Runs the same benchmarks of two build trees in turn, round after round, and prints the
median of each benchmark's times (and counters) per tree: on a shared machine, interleaving
spreads the load's ups and downs over both.

    bench/compare_builds.py BEFORE_BUILD AFTER_BUILD FILTER [ROUNDS]
"""
import json
import statistics
import subprocess
import sys


def run(build: str, benchmark_filter: str) -> list:
    out = subprocess.run([f"{build}/bench/framegrab_bench", f"--benchmark_filter={benchmark_filter}",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def main() -> int:
    before, after, benchmark_filter = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    results = {before: {}, after: {}}
    for _ in range(rounds):
        for build in (before, after):
            for b in run(build, benchmark_filter):
                entry = results[build].setdefault(b["name"], {"time": [], "unit": b["time_unit"]})
                entry["time"].append(b["real_time"])
                for key in ("frames_per_s", "bytes"):
                    if key in b:
                        entry.setdefault(key, []).append(b[key])
    names = list(dict.fromkeys(list(results[before]) + list(results[after])))
    print(f"{'benchmark':55s} {'before':>12s} {'after':>12s}  (median of {rounds} interleaved rounds, real time)")
    for name in names:
        cells = []
        for build in (before, after):
            e = results[build].get(name)
            if e is None:
                cells.append(f"{'-':>12s}")
                continue
            text = f"{statistics.median(e['time']):9.1f} {e['unit']}"
            if "frames_per_s" in e:
                text += f" ({statistics.median(e['frames_per_s']):.0f}/s)"
            cells.append(f"{text:>12s}")
        print(f"{name:55s} {' '.join(cells)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
