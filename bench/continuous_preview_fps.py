#!/usr/bin/env python3
"""B through the real binary in tmux with --preview=none and instant timing: the frames
the program itself counts ("Visualisation de N images terminée.") over the time between
the key that starts B and the key that stops it, several runs, median.

The program's count is a 16-bit signed counter that wraps by design (past 32,767 it
shows negative values, past 65,535 it starts again), so the rate is taken from windows
it cannot wrap in: a short first window (0.2 s) gives the rate, and every run's window
is cut to hold at most half the counter's 65,536 values at that rate. The count shown
is read modulo 65,536, a negative one included.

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
import launcher  # noqa: E402
import tmux_driver  # noqa: E402

COUNTER_VALUES = 65536
PROBE_SECONDS = 0.2


def counted(session, seconds: float) -> tuple:
    """B for about `seconds`: (frames the program counted, seconds between the two keys)."""
    session.tmux("send-keys", "-t", "main", "b")
    start = time.monotonic()
    time.sleep(seconds)
    session.tmux("send-keys", "-t", "main", "x")
    stop = time.monotonic()
    rows = session.wait_for(lambda r: "images terminée." in tmux_driver.message_line(r), what="the count")
    shown = int(re.search(r"Visualisation de (-?\d+) images", tmux_driver.message_line(rows)).group(1))
    session.reset_message_line()
    return shown % COUNTER_VALUES, stop - start


def one_run(seconds: float, extra: list, meanwhile=contextlib.nullcontext, window=None) -> float:
    """B's rate in one run; `meanwhile` is a context that holds while B runs. `window`, a
    list, keeps the window the first run chose for the runs after it."""
    window = [] if window is None else window
    s = tmux_driver.Session(None, "--preview=none", "--timing=instant", *extra)
    try:
        s.wait_for(tmux_driver.main_screen_shown, what="the main screen")
        with meanwhile():
            if not window:
                frames, took = counted(s, PROBE_SECONDS)
                # Even at a rate that filled the counter in the probe, the window stays short.
                window.append(min(seconds, COUNTER_VALUES / 2 / max(frames / took, 1.0)))
            frames, took = counted(s, window[0])
        if frames > COUNTER_VALUES / 2 * 1.5:
            print(f"warning: {frames} frames in {took:.2f} s, near the counter's wrap", file=sys.stderr)
        s.keys("q")
        return frames / took
    finally:
        s.close()
        shutil.rmtree(s.work, ignore_errors=True)


def main() -> int:
    launcher.FRAMEGRAB = str(pathlib.Path(sys.argv[1]).resolve())
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    extra = sys.argv[4:]
    window = []
    rates = [one_run(seconds, extra, window=window) for _ in range(runs)]
    print(f"B, --preview=none {' '.join(extra)}: median {statistics.median(rates):.0f} frames/s "
          f"over {runs} runs of {window[0]:.2f} s ({', '.join(f'{r:.0f}' for r in rates)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
