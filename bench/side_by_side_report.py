#!/usr/bin/env python3
"""The table of a side-by-side script: for each case, the median of its rounds (and their
spread) of wall time, CPU time and peak memory, read from the files whole_process.py (or
the script itself) appended one line per round to; then ratios, each the median of the
rounds' own ratios, round by round (a drift of the machine's speed during the run moves
both sides of a round alike).

    bench/side_by_side_report.py TIMES_FOLDER TITLE [--unit UNIT] [CASE=LABEL ...] [--ratio CASE_A/CASE_B ...]

CASE's rounds are in TIMES_FOLDER/CASE, a line each: "WALL [CPU [PEAK_KIB]]", times in
UNIT (default ms); missing fields print as "-".
The load is read when the report is made: the script prints it when it starts, too.
"""
import os
import statistics
import sys


def rounds(path):
    with open(path, encoding="ascii") as f:
        return [[float(x) for x in line.split()] for line in f if line.strip()]


def column(rows, i):
    return [r[i] for r in rows if len(r) > i]


def spread(values, fmt):
    if not values:
        return "-"
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def main() -> int:
    folder, title, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    cases, ratios, unit = [], [], "ms"
    while args:
        arg = args.pop(0)
        if arg == "--unit":
            unit = args.pop(0)
        elif arg == "--ratio":
            ratios.append(args.pop(0))
        else:
            name, _, label = arg.partition("=")
            cases.append((name, label or name))
    data = {name: rounds(os.path.join(folder, name)) for name, _ in cases}
    n = min(len(r) for r in data.values())
    print(f"{title}; medians of {n} interleaved rounds (min-max); load now {os.getloadavg()[0]:.1f}")
    print(f"  {'case':14s} {'':36s} {'wall ' + unit:>18s} {'cpu ' + unit:>18s} {'peak MiB':>9s}")
    for name, label in cases:
        rows = data[name]
        peak = column(rows, 2)
        wall, cpu = spread(column(rows, 0), '{:.0f}'), spread(column(rows, 1), '{:.0f}')
        print(f"  {name:14s} {label:36s} {wall:>18s} {cpu:>18s} "
              f"{(f'{statistics.median(peak) / 1024:.1f}' if peak else '-'):>9s}")
    if ratios:
        print("  ratios, median of the rounds' own (min-max):")
    for ratio in ratios:
        a, b = ratio.split("/")
        for i, what in ((0, "wall"), (1, "cpu")):
            pa, pb = column(data[a], i), column(data[b], i)
            if pa and pb:
                own = [x / y for x, y in zip(pa, pb)]
                print(f"    {what:4s} {a + ' / ' + b:30s} {spread(own, '{:.2f}')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
