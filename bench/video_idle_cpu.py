#!/usr/bin/env python3
"""CPU and peak memory of framegrab at an idle main screen with a video source: a 4K clip
(and a small one) made by ffmpeg in a temporary folder, framegrab started on it in tmux at
PAL timing, then its utime + stime from /proc/PID/stat over 10 s once the main screen shows,
and its peak RSS (VmHWM). Nothing reads the card meanwhile, so nothing needs decoding.
Usage: bench/video_idle_cpu.py [FRAMEGRAB ...] (default build/src/framegrab); several
binaries are measured side by side."""
import os
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from tmux_driver import Session, main_screen_shown, temp_dir  # noqa: E402

SECONDS = 10.0
CLIPS = [("3840x2160", "4k.mp4"), ("320x240", "small.mp4")]


def cpu_ticks(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def peak_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def measure(binary, clip):
    with Session(None, "--preview=none", "--timing=pal", f"--source={clip}", binary=binary) as s:
        s.wait_for(main_screen_shown, timeout=60, what="the main screen")
        pid = s.pid()
        time.sleep(1.0)  # let start-up work settle
        start_ticks, start = cpu_ticks(pid), time.monotonic()
        time.sleep(SECONDS)
        ticks, elapsed = cpu_ticks(pid) - start_ticks, time.monotonic() - start
        return 100.0 * ticks / os.sysconf("SC_CLK_TCK") / elapsed, peak_kib(pid)


def main():
    binaries = sys.argv[1:] or ["build/src/framegrab"]
    work = temp_dir(prefix="framegrab-idle-cpu-")
    for size, name in CLIPS:
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"testsrc=size={size}:rate=25", "-t", "10",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", str(work / name)],
                       check=True, stdin=subprocess.DEVNULL)
    for binary in binaries:
        for size, name in CLIPS:
            cpu, peak = measure(os.path.realpath(binary), work / name)
            print(f"{binary}: {size:>9} idle main screen {cpu:6.1f} % of a core over {SECONDS:.0f} s, "
                  f"peak RSS {peak // 1024} MiB")


if __name__ == "__main__":
    main()
