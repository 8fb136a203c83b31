#!/usr/bin/env python3
"""Peak memory of one long headless capture as it goes: `framegrab -o FOLDER/m%07d.EXT
-n FRAMES --timing=instant -q` (the test chart), its peak resident set (VmHWM) and its
resident set read when the 10^3rd, 10^4th, ... file gets its name, and its peak over the
whole run at its end. The files are removed in order behind the run, so that a run of a
million frames holds few of them on the disk at a time; the run does not see it.

With --peer, ffmpeg's image2 writer does PEER_FRAMES frames of the same format from its
own test source, measured the same way (it writes PNG at about a third of framegrab's
rate). With --records the run also writes a CSV record of every file, beside the folder.

    bench/headless_memory.py FRAMEGRAB FOLDER [--frames N (default 1000000)] [--format png] [--records]
                             [--peer [--peer-frames N (default 100000)]]
"""
import argparse
import os
import subprocess
import threading
import time


def status_kib(pid: int) -> dict:
    fields = {}
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmHWM", "VmRSS"):
                    fields[key] = int(value.split()[0])
    except OSError:
        pass
    return fields


def remove_behind(pattern: str, frames: int, child, done: threading.Event, milestone: list) -> None:
    """Removes the files in order as they appear, so that the disk holds few at a time,
    up to the milestone not yet seen; it may fall behind the run (removing takes the
    folder's lock as naming does)."""
    n = 1
    while n <= frames and not done.is_set():
        if n >= milestone[0]:
            time.sleep(0.001)
            continue
        try:
            os.unlink(pattern % n)
            n += 1
        except FileNotFoundError:
            if child.poll() is not None and not os.path.exists(pattern % n):
                return
            time.sleep(0.001)


def measure(label: str, argv: list, pattern: str, frames: int) -> None:
    milestones = [10 ** k for k in range(3, 13) if 10 ** k <= frames]
    if frames not in milestones:
        milestones.append(frames)
    print(f"{label}: {frames} frames; load {os.getloadavg()[0]:.1f} at the start")
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL)
    done = threading.Event()
    milestone = [milestones[0]]  # the file the remover leaves for the next reading
    remover = threading.Thread(target=remove_behind, args=(pattern, frames, child, done, milestone))
    remover.start()
    try:
        # A milestone is passed when its file has been named: the files are named in order.
        for i, n in enumerate(milestones):
            while not os.path.exists(pattern % n) and child.poll() is None:
                time.sleep(0.001)
            kib = status_kib(child.pid) if child.poll() is None else {}
            seconds = time.monotonic() - start
            if kib:
                print(f"  {n:>9d} files named  peak so far {kib['VmHWM'] / 1024:7.1f} MiB  "
                      f"resident {kib['VmRSS'] / 1024:7.1f} MiB  {seconds:7.1f} s  {n / seconds:6.0f} files/s",
                      flush=True)
            else:
                print(f"  {n:>9d} files named  (the run had ended by then)")
            milestone[0] = milestones[i + 1] if i + 1 < len(milestones) else frames + 1
        _, status, usage = os.wait4(child.pid, 0)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        done.set()
        remover.join()
    named = sum(1 for name in os.listdir(os.path.dirname(pattern)))
    print(f"  exit status {os.waitstatus_to_exitcode(status)}, peak of the whole run {usage.ru_maxrss / 1024:.1f} MiB;"
          f" load {os.getloadavg()[0]:.1f} at the end ({named} files not yet removed)")
    for name in os.listdir(os.path.dirname(pattern)):
        os.unlink(os.path.join(os.path.dirname(pattern), name))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("framegrab")
    parser.add_argument("folder")
    parser.add_argument("--frames", type=int, default=1_000_000)
    parser.add_argument("--format", default="png")
    parser.add_argument("--records", action="store_true")
    parser.add_argument("--peer", action="store_true")
    parser.add_argument("--peer-frames", type=int, default=100_000)
    args = parser.parse_args()
    pattern = os.path.join(args.folder, f"m%07d.{args.format}")
    records = [f"--metadata={os.path.join(os.path.dirname(os.path.abspath(args.folder)), 'records.csv')}"] \
        if args.records else []
    measure(f"framegrab -o, {args.format}{', CSV records' if args.records else ''}",
            [args.framegrab, "-o", pattern, "-n", str(args.frames), "--timing=instant", "-q", *records], pattern,
            args.frames)
    if args.peer:
        measure(f"ffmpeg image2, {args.format}",
                ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=512x256:rate=25", "-frames:v",
                 str(args.peer_frames), "-pix_fmt", "gray", pattern], pattern, args.peer_frames)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
