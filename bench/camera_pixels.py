#!/usr/bin/env python3
"""framegrab -o --pixels=source side by side with an Aravis Python grab loop doing the same
saving (bench/aravis_save_loop.py), on Aravis's simulated GigE Vision camera at its fastest
rate, 1024 x 768 Mono16, to 16-bit TIFF and PNG files on the disk: the frames the camera
sent against the frames saved, the frames per second, the processor time per frame, and
the memory over the run (resident size sampled every half second: at a tenth of the run,
at half, and at the end, and the peak). Both run as root, where Aravis receives through a
packet socket: through its UDP socket (without CAP_NET_RAW) it stalls at this frame size
and rate, for the grab loop as for framegrab.

The simulated camera writes each frame's number into its first pixel (big-endian), so a
saved file says which frame it holds; framegrab's files (whole once named) are read and
deleted as they appear, and the grab loop's once it has printed the next frame's number,
so that a long run takes little disk. Frames sent: from the first saved frame's number to
the last's. The camera runs in a network namespace of the bench's own (unshare -n: root).

Usage: bench/camera_pixels.py [--frames N] [--folder DIR] [--formats tif,png] [FRAMEGRAB]
(defaults 3000, /var/tmp, tif,png, build/src/framegrab)
"""
import argparse
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
import zlib

LOOP = pathlib.Path(__file__).resolve().parent / "aravis_save_loop.py"
ADDRESS = "127.0.0.1"
FEATURES = ["PixelFormat=Mono16", "Width=1024", "Height=768", "AcquisitionFrameRate=1000"]
WRAP = 65535  # GigE Vision frame numbers are 16-bit and never 0


class Namespace:
    def __init__(self):
        self.holder = subprocess.Popen(["unshare", "-n", "sh", "-c", "ip link set lo up && echo up && exec cat"],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.holder.stdout.readline() != "up\n":
            sys.exit("no network namespace: run as root")

    def command(self, argv):
        return ["nsenter", f"--target={self.holder.pid}", "--net", *map(str, argv)]

    def close(self):
        self.holder.stdin.close()
        self.holder.wait(timeout=30)


def start_camera(namespace, serial):
    camera = subprocess.Popen(namespace.command(["arv-fake-gv-camera-0.8", "-i", ADDRESS, "-s", serial]),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        answer = subprocess.run(namespace.command(["arv-tool-0.8", "-n", ADDRESS, "control", "DeviceID"]),
                                capture_output=True, text=True).stdout
        if serial in answer:
            return camera
        time.sleep(0.1)
    camera.kill()
    sys.exit("the simulated camera did not answer")


def first_pixel_png(data):
    """The first 16-bit sample of a PNG (big-endian): no filter changes the first pixel."""
    at, inflate, row = 8, zlib.decompressobj(), b""
    while len(row) < 3:
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            row += inflate.decompress(data[at + 8:at + 8 + length], 3 - len(row))
        at += 12 + length
    return row[1] << 8 | row[2]


def first_pixel_tiff(data):
    """The first 16-bit sample of a little-endian TIFF, stored plain or in PackBits."""
    (ifd,) = struct.unpack("<I", data[4:8])
    (entries,) = struct.unpack("<H", data[ifd:ifd + 2])
    tags = {}
    for k in range(entries):
        tag, kind, count, value = struct.unpack("<HHII", data[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
        if kind == 3 and count == 1:
            value &= 0xFFFF
        tags[tag] = (count, value)
    count, offset = tags[273]  # the strips' offsets
    if count > 1:
        (offset,) = struct.unpack("<I", data[offset:offset + 4])
    strip = data[offset:offset + 4]
    if tags.get(259, (1, 1))[1] == 32773:  # PackBits: a literal run, or one byte repeated
        n = strip[0] - 256 if strip[0] > 127 else strip[0]
        strip = strip[1:3] if n >= 1 else strip[1:2] * 2
    return strip[0] | strip[1] << 8


def frame_number(path):
    data = path.read_bytes()
    value = first_pixel_png(data) if path.suffix == ".png" else first_pixel_tiff(data)
    return ((value & 0xFF) << 8) | (value >> 8)  # the camera's big-endian number, kept as it was


def sent(numbers):
    """Frames the camera sent from the first number to the last, across its wrap."""
    total = 1
    for before, after in zip(numbers, numbers[1:]):
        step = after - before
        total += step if step > 0 else step + WRAP
    return total


def resident_kib(pid):
    try:
        for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def run(name, argv, folder, frames, numbers_from_output):
    """Runs one side until it has saved `frames`; its figures."""
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    numbers, printed, samples = [], [], []
    reader = threading.Thread(target=lambda: printed.extend(int(line) for line in process.stdout))
    reader.start()
    start = time.monotonic()

    def take_files(final=False):
        if numbers_from_output:
            # The loop's files up to the one before the last printed are whole.
            keep = len(printed) if final else len(printed) - 1
            for path in sorted(folder.iterdir())[:max(keep - (len(numbers)), 0)]:
                path.unlink()
                numbers.append(0)
            return
        for path in sorted(folder.iterdir()):
            if path.name.startswith("."):
                continue  # not named yet
            numbers.append(frame_number(path))
            path.unlink()

    done = threading.Event()

    def sample():
        while not done.wait(0.5):
            rss = resident_kib(process.pid)
            if rss is not None:
                samples.append((len(numbers), rss))

    sampler = threading.Thread(target=sample)
    sampler.start()
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)  # its processor time, once it ends
        if pid != 0:
            process.returncode = os.waitstatus_to_exitcode(status)
            break
        take_files()
        time.sleep(0.05)
    elapsed = time.monotonic() - start
    done.set()
    sampler.join()
    reader.join()
    take_files(final=True)
    errors = process.stderr.read()
    if numbers_from_output:
        numbers = printed
    if process.returncode != 0 or len(numbers) != frames:
        sys.exit(f"{name}: exit {process.returncode}, {len(numbers)} frames: {errors}")
    return {"saved": len(numbers), "sent": sent(numbers), "fps": len(numbers) / elapsed,
            "cpu_ms": 1000 * (usage.ru_utime + usage.ru_stime) / len(numbers), "rss": samples,
            "peak": usage.ru_maxrss}


def rss_at(samples, frames, share):
    reached = [rss for saved, rss in samples if saved >= share * frames]
    return reached[0] if reached else (samples[-1][1] if samples else 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("framegrab", nargs="?", default="build/src/framegrab")
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--folder", default="/var/tmp")
    parser.add_argument("--formats", default="tif,png")
    args = parser.parse_args()
    framegrab = os.path.realpath(args.framegrab)
    namespace = Namespace()
    serial = uuid.uuid4().hex[:12].upper()
    camera = start_camera(namespace, serial)
    work = pathlib.Path(tempfile.mkdtemp(prefix="framegrab-camera-pixels-", dir=args.folder))
    print(f"{args.frames} frames of 1024 x 768 Mono16 from the simulated camera at its fastest rate, "
          f"saved in {args.folder}; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    print(f"{'':22} {'saved':>6} {'sent':>6} {'dropped':>7} {'frames/s':>8} {'CPU ms/frame':>12} "
          f"{'RSS MiB at 10% / 50% / end, peak':>34}")
    try:
        for ext in args.formats.split(","):
            capture = [framegrab, f"--source=genicam:Aravis-Fake-{serial}," + ",".join(FEATURES), "--pixels=source",
                       "-o", work / ext / f"f%06d.{ext}", "-n", args.frames, "-q"]
            sides = [
                ("framegrab", namespace.command(capture), False),
                ("Aravis Python loop", namespace.command(["/usr/bin/python3", LOOP, ADDRESS, args.frames, work / ext,
                                                          "tiff" if ext == "tif" else ext, *FEATURES]), True),
            ]
            for name, argv, from_output in sides:
                (work / ext).mkdir(exist_ok=True)
                figures = run(name, argv, work / ext, args.frames, from_output)
                mib = [rss_at(figures["rss"], args.frames, share) / 1024 for share in (0.1, 0.5, 1.0)]
                print(f"{name + ', ' + ext:22} {figures['saved']:6d} {figures['sent']:6d} "
                      f"{figures['sent'] - figures['saved']:7d} {figures['fps']:8.1f} {figures['cpu_ms']:12.2f} "
                      f"{mib[0]:9.1f} / {mib[1]:.1f} / {mib[2]:.1f}, {figures['peak'] / 1024:.1f}")
                shutil.rmtree(work / ext)
    finally:
        camera.terminate()
        camera.wait(timeout=30)
        namespace.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
