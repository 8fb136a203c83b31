#!/usr/bin/env python3
"""B through the real binary in tmux with --preview=none and instant timing: the frames
the program itself counts ("Visualisation de N images terminée.") over the time between
the key that starts B and the key that stops it, several runs, median.

    bench/continuous_preview_fps.py FRAMEGRAB [SECONDS] [RUNS] [--source=...]
"""
import contextlib
import pathlib
import re
import shutil
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import tmux_driver  # noqa: E402


def one_run(seconds: float, extra: list, meanwhile=contextlib.nullcontext) -> float:
    """B's rate in one run; `meanwhile` is a context that holds while B runs."""
    s = tmux_driver.Session("--preview=none", "--timing=instant", *extra)
    try:
        s.wait_for(tmux_driver.main_screen_shown, what="the main screen")
        with meanwhile():
            start = time.monotonic()
            s.keys("b")
            time.sleep(seconds)
            s.keys("x")
            stop = time.monotonic()
            rows = s.wait_for(lambda r: "images terminée." in tmux_driver.message_line(r), what="the count")
        # The program counts in 16 bits: a run short enough stays below 65,536 frames.
        count = int(re.search(r"Visualisation de (-?\d+) images", tmux_driver.message_line(rows)).group(1)) & 0xFFFF
        s.keys("q")
        return count / (stop - start)
    finally:
        s.close()
        shutil.rmtree(s.work, ignore_errors=True)


def main() -> int:
    tmux_driver.FRAMEGRAB = str(pathlib.Path(sys.argv[1]).resolve())
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    extra = sys.argv[4:]
    rates = [one_run(seconds, extra) for _ in range(runs)]
    print(f"B, --preview=none {' '.join(extra)}: median {statistics.median(rates):.0f} frames/s "
          f"over {runs} runs of {seconds:.0f} s ({', '.join(f'{r:.0f}' for r in rates)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
