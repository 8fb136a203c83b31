#!/usr/bin/env python3
"""The web server side by side with ustreamer, in one run: both read the same V4L2 test
device (tests/v4l2_device, preloaded) at 512 x 256, 25 frames/s, YUYV, and serve it as
MJPEG at JPEG quality 80 to 1, 10 and 50 watchers that read as fast as they can; for each,
the frames each watcher got per second and the server's processor time per watcher.
Then what watching costs the program: B's frames/s (instant timing, --preview=none, 2 s
a run) and a 999-frame headless series' time, with 10 watchers of the stream against none.

    bench/web_watchers.py BUILD_DIR [SECONDS per measure, default 10] [ROUNDS, default 3]

BUILD_DIR holds src/framegrab and tests/libfake_v4l2.so (a Release build with the tests).
"""
import contextlib
import os
import pathlib
import re
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))
import launcher  # noqa: E402
import tmux_driver  # noqa: E402
import continuous_preview_fps  # noqa: E402
from tmux_driver import wait_until  # noqa: E402
from web_client import answers, free_port  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
WIDTH, HEIGHT, FPS = 512, 256, 25
B_SECONDS = 2.0  # each run of B: its count wraps at 65,536


def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


class Watchers:
    """`count` watchers of an MJPEG URL on one thread of their own, each reading as fast
    as the server sends; counts the parts each received."""

    def __init__(self, port, path, count):
        self.selector = selectors.DefaultSelector()
        self.parts = [0] * count
        self.tails = [b""] * count
        self.answered = [None] * count  # each one's status line
        self.boundary = None
        self.stop = threading.Event()
        for i in range(count):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
            s.setblocking(False)
            self.selector.register(s, selectors.EVENT_READ, i)
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            for key, _ in self.selector.select(timeout=0.1):
                try:
                    data = key.fileobj.recv(1 << 20)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                i = key.data
                if not data:  # the server ended this one: it counts no more
                    self.selector.unregister(key.fileobj)
                    key.fileobj.close()
                    continue
                if self.answered[i] is None:
                    self.answered[i] = data.partition(b"\r\n")[0]
                text = self.tails[i] + data
                if self.boundary is None and b"boundary=" in text:
                    self.boundary = b"--" + re.search(rb"boundary=\"?([^\"\r\n;]+)", text).group(1)
                if self.boundary is not None:
                    self.parts[i] += text.count(self.boundary)
                    self.tails[i] = text[-len(self.boundary):]

    def total(self):
        return sum(self.parts)

    def all_served(self):
        return all(line is not None and b" 200 " in line for line in self.answered)

    def close(self):
        self.stop.set()
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        self.selector.close()


def measure(pid, port, path, count, seconds):
    """(frames/s each watcher got, server CPU % of one core per watcher, server CPU %)."""
    # The places of the last measure's watchers come free as the server finds them gone.
    for _ in range(20):
        watchers = Watchers(port, path, count)
        time.sleep(1)  # the connections made and the first parts sent
        if watchers.all_served():
            break
        watchers.close()
    else:
        raise RuntimeError(f"{count} watchers were not all served")
    try:
        parts, cpu, start = watchers.total(), cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        parts, cpu, elapsed = watchers.total() - parts, cpu_seconds(pid) - cpu, time.monotonic() - start
    finally:
        watchers.close()
    return parts / count / elapsed, 100 * cpu / elapsed / count, 100 * cpu / elapsed


def camera_env(build, device):
    return {"LD_PRELOAD": str(build / "tests" / "libfake_v4l2.so"), "FAKE_V4L2_DEVICE": str(device),
            "FAKE_V4L2_FORMAT": "YUYV", "FAKE_V4L2_SIZE": f"{WIDTH}x{HEIGHT}", "FAKE_V4L2_FPS": str(FPS)}


def framegrab_server(build, work, device):
    port = free_port()
    s = tmux_driver.Session(None, "--preview=none", f"--source=v4l2:{device},input_format=yuyv422", f"--serve={port}",
                            env=camera_env(build, device))
    s.wait_for(tmux_driver.main_screen_shown, timeout=30, what="the main screen")
    wait_until(lambda: answers(port), "framegrab's server")
    return s, s.pid(), port


def ustreamer_server(build, work, device):
    port = free_port()
    process = subprocess.Popen(["ustreamer", "-d", str(device), "-r", f"{WIDTH}x{HEIGHT}", "-m", "YUYV", "-f", str(FPS),
                                "-q", "80", "-s", "127.0.0.1", "-p", str(port)],
                               env=dict(os.environ, **camera_env(build, device)), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: http_ok(port, "/state"), "ustreamer")
    return process, process.pid, port


def http_ok(port, path):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            s.sendall(f"GET {path} HTTP/1.0\r\n\r\n".encode())
            return s.recv(12).startswith(b"HTTP/1.")
    except OSError:
        return False


def side_by_side(build, work, seconds, rounds):
    device = work / "video0"
    device.touch()  # the path exists, as a device's would: ustreamer looks before it opens
    s, fg_pid, fg_port = framegrab_server(build, work, device)
    # One camera at a time: the test device serves one opener.
    results = {}
    try:
        for count in (1, 10, 50):
            results[("framegrab", count)] = [measure(fg_pid, fg_port, "/stream.mjpg", count, seconds)
                                             for _ in range(rounds)]
    finally:
        s.close()
    ust, ust_pid, ust_port = ustreamer_server(build, work, device)
    try:
        for count in (1, 10, 50):
            results[("ustreamer", count)] = [measure(ust_pid, ust_port, "/stream", count, seconds)
                                             for _ in range(rounds)]
    finally:
        ust.terminate()
        ust.wait(timeout=30)
    print(f"MJPEG of a {WIDTH} x {HEIGHT} V4L2 camera at {FPS} frames/s, quality 80, medians of {rounds} rounds "
          f"of {seconds:.0f} s:")
    print(f"  {'server':<10} {'watchers':>8} {'frames/s each':>14} {'CPU/watcher':>12} {'CPU in all':>11}")
    for (server, count), runs in results.items():
        fps = statistics.median(r[0] for r in runs)
        per = statistics.median(r[1] for r in runs)
        total = statistics.median(r[2] for r in runs)
        print(f"  {server:<10} {count:>8} {fps:>14.1f} {per:>11.2f}% {total:>10.1f}%")


def b_rate(seconds, watchers):
    port = free_port()

    @contextlib.contextmanager
    def watching():
        wait_until(lambda: answers(port), "the server")
        pool = Watchers(port, "/stream.mjpg", watchers) if watchers else None
        try:
            yield
        finally:
            if pool:
                pool.close()
    return continuous_preview_fps.one_run(seconds, [f"--serve={port}"], watching)


def series_seconds(framegrab, work, watchers):
    out = work / "series"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    port = free_port()
    # The capture's own summary times the series alone, start-up and exit left out.
    capture = subprocess.Popen([framegrab, "-o", str(out / "img%03d.pcx"), "-n", "999", "--timing=instant",
                                f"--serve={port}"], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wait_until(lambda: answers(port) or capture.poll() is not None, "the headless server")
    pool = Watchers(port, "/stream.mjpg", watchers) if watchers else None
    try:
        summary = capture.communicate(timeout=600)[1]
        if capture.returncode != 0:
            raise RuntimeError("the series failed: " + summary)
    finally:
        if pool:
            pool.close()
    return float(re.search(r" in ([\d.]+) s", summary).group(1))


def cost_of_watching(framegrab, work, seconds, rounds):
    b = {0: [], 10: []}
    series = {0: [], 10: []}
    for r in range(rounds):
        for watchers in ((0, 10) if r % 2 == 0 else (10, 0)):
            b[watchers].append(b_rate(B_SECONDS, watchers))
            series[watchers].append(series_seconds(framegrab, work, watchers))
    print(f"What watching costs the program, medians of {rounds} rounds (order turned every other round):")
    for watchers in (0, 10):
        print(f"  {watchers:>2} watchers: B {statistics.median(b[watchers]):7.0f} frames/s "
              f"({', '.join(f'{x:.0f}' for x in b[watchers])}); "
              f"999-frame series (-o, PCX, instant) {statistics.median(series[watchers]):.2f} s "
              f"({', '.join(f'{x:.2f}' for x in series[watchers])})")
    print("  (the series as its own summary times it; its watchers connect as soon as the server\n"
          "   answers, before the card is opened, and see the frames at the pace they read them)")


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    framegrab = str(build / "src" / "framegrab")
    launcher.FRAMEGRAB = framegrab
    for tool in ("ustreamer", "tmux"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (scripts/install-deps test)")
    with tempfile.TemporaryDirectory(prefix="framegrab-web-bench-", dir="/var/tmp") as folder:
        work = pathlib.Path(folder)
        print(f"load: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the start")
        side_by_side(build, work, seconds, rounds)
        cost_of_watching(framegrab, work, seconds, rounds)
        print(f"load: {os.getloadavg()[0]:.1f} at the end")
    return 0


if __name__ == "__main__":
    sys.exit(main())
