#!/usr/bin/env python3
"""Times one whole process from outside, start-up and exit included, and appends
"WALL_MS CPU_MS PEAK_KIB" to a file: wall time from just before the start to just after
the child is reaped, CPU as user + system of the child and of every process it waited for,
the largest resident set among them. The command's own output goes where this one's does.

    bench/whole_process.py TIMES_FILE -- COMMAND [ARG ...]
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    times_file, argv = sys.argv[1], sys.argv[3:]
    start = time.monotonic_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ)
    _, status, usage = os.wait4(pid, 0)
    wall_ms = (time.monotonic_ns() - start) / 1e6
    cpu_ms = (usage.ru_utime + usage.ru_stime) * 1e3
    with open(times_file, "a", encoding="ascii") as out:
        out.write(f"{wall_ms:.3f} {cpu_ms:.3f} {usage.ru_maxrss}\n")
    return os.waitstatus_to_exitcode(status) if not os.WIFSIGNALED(status) else 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main())
