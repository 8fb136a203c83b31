#!/usr/bin/env python3
"""How long Q takes to end the real binary with a live source behind the card, whatever the
camera does meanwhile: from the confirming key to the end of the process (its exit status
written by the pane's shell; polled every 10 ms), several runs, median.

    bench/quit_time.py FRAMEGRAB SOURCE [RUNS] [BEFORE_QUIT] [AFTER_QUIT]

BEFORE_QUIT is a shell command run once a frame has been shown, before Q: "kill -STOP PID"
for a GenICam camera that stops answering, "echo hang > FILE" for the test V4L2 camera's
control file (tests/v4l2_device), and so on; AFTER_QUIT, run once the program has ended,
puts the camera back for the next run ("kill -CONT PID", "echo run > FILE").
"""
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import launcher  # noqa: E402
import tmux_driver  # noqa: E402


def one_run(source: str, before_quit: str, after_quit: str) -> float:
    s = tmux_driver.Session(None, "--preview=none", f"--source={source}")
    try:
        s.wait_for(tmux_driver.main_screen_shown, timeout=30, what="the main screen")
        s.keys("m")
        s.wait_for(lambda r: not tmux_driver.main_screen_shown(r), timeout=30, what="the preview")
        s.keys("x")
        s.wait_for_text("Visualisation terminée.", timeout=30)
        if before_quit:
            subprocess.run(before_quit, shell=True, check=True)
            time.sleep(1.0)  # the camera is well into its silence when Q comes
        s.keys("q")
        s.tmux("send-keys", "-t", "main", "y")
        start = time.monotonic()
        status = s.work / "status"
        while not status.exists() or not status.read_text().strip():
            if time.monotonic() - start > 30:
                raise RuntimeError("framegrab did not exit")
            time.sleep(0.01)
        return time.monotonic() - start
    finally:
        if after_quit:
            subprocess.run(after_quit, shell=True, check=True)
        s.close()


def main() -> int:
    launcher.FRAMEGRAB = str(pathlib.Path(sys.argv[1]).resolve())
    source = sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    before_quit = sys.argv[4] if len(sys.argv) > 4 else ""
    after_quit = sys.argv[5] if len(sys.argv) > 5 else ""
    times = [one_run(source, before_quit, after_quit) for _ in range(runs)]
    print(f"Q with --source={source}{' after ' + repr(before_quit) if before_quit else ''}: median "
          f"{1000 * statistics.median(times):.0f} ms, max {1000 * max(times):.0f} ms over {runs} runs "
          f"({', '.join(f'{1000 * t:.0f}' for t in times)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
