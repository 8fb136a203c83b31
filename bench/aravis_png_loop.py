#!/usr/bin/env python3
"""The yardstick for a camera's headless capture: a python3-gi Aravis loop that does the
work `framegrab -o DIR/c%05d.png --source=genicam:...` does for each frame: takes the
camera's picture, brings it to 512 x 256 grey (area averaging), encodes it as PNG (Pillow),
and writes it as a durable file (an unnamed file, its bytes, fdatasync, then its name in
the series' order by WRITERS threads at once; the folder flushed at the end). Frames that
arrive while every writer is busy and WRITERS more wait are dropped and counted, as the
card drops what it cannot take.

Prints one line: "received R gaps G dropped D saved S seconds T first F last L": the
frames Aravis delivered whole, the frame ids the camera numbered between the first and the
last of them that never arrived whole, the frames dropped here, the files saved, the time
from the first saved frame's arrival to the last file's name, and the wall-clock times
(seconds since the epoch) the first and the last frame arrived.

    bench/aravis_png_loop.py CAMERA FOLDER FRAMES [--rate 1000] [--buffers 4] [--writers 64] [--level 6]
"""
import argparse
import io
import os
import queue
import sys
import threading
import time

import gi

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis  # noqa: E402
from PIL import Image  # noqa: E402

ID_VALUES = 65535  # GigE Vision block ids run 1..65535, then 1 again


class DurableSeries:
    """Files written by several threads, each flushed before it gets its name, named in order."""

    def __init__(self, folder, writers, level):
        self.folder, self.level = folder, level
        self.dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        self.work = queue.Queue(maxsize=writers)
        self.lock = threading.Condition()
        self.flushed = {}  # index -> descriptor, flushed, not yet named
        self.named = 0
        self.threads = [threading.Thread(target=self.write, daemon=True) for _ in range(writers)]
        for t in self.threads:
            t.start()

    def offer(self, index, raw, width, height):
        """Hands a frame over; False, and nothing taken, when the writers are full."""
        try:
            self.work.put_nowait((index, raw, width, height))
            return True
        except queue.Full:
            return False

    def write(self):
        while True:
            item = self.work.get()
            if item is None:
                return
            index, raw, width, height = item
            picture = Image.frombytes("L", (width, height), raw).resize((512, 256), Image.BOX)
            encoded = io.BytesIO()
            picture.save(encoded, "PNG", compress_level=self.level)
            fd = os.open(self.folder, os.O_TMPFILE | os.O_WRONLY, 0o666)
            os.write(fd, encoded.getbuffer())
            os.fdatasync(fd)
            with self.lock:
                self.flushed[index] = fd
                while self.named in self.flushed:
                    ready = self.flushed.pop(self.named)
                    self.named += 1
                    os.link(f"/proc/self/fd/{ready}", f"c{self.named:05d}.png", dst_dir_fd=self.dir_fd)
                    os.close(ready)
                self.lock.notify_all()

    def finish(self, count):
        with self.lock:
            self.lock.wait_for(lambda: self.named >= count)
        for _ in self.threads:
            self.work.put(None)
        os.fsync(self.dir_fd)
        os.close(self.dir_fd)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("camera")
    parser.add_argument("folder")
    parser.add_argument("frames", type=int)
    parser.add_argument("--rate", type=float, default=1000.0)
    parser.add_argument("--buffers", type=int, default=4)
    parser.add_argument("--writers", type=int, default=64)
    parser.add_argument("--level", type=int, default=6)
    args = parser.parse_args()

    Aravis.update_device_list()
    camera = Aravis.Camera.new(args.camera)
    camera.set_frame_rate(args.rate)
    stream = camera.create_stream(None, None)
    for _ in range(args.buffers):
        stream.push_buffer(Aravis.Buffer.new_allocate(camera.get_payload()))
    camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
    series = DurableSeries(args.folder, args.writers, args.level)
    camera.start_acquisition()
    received = gaps = dropped = accepted = 0
    last_id = None
    first_arrival = None
    first_time = last_time = 0.0
    try:
        while accepted < args.frames:
            buffer = stream.timeout_pop_buffer(2_000_000)
            if buffer is None:
                print("no frame in 2 s", file=sys.stderr)
                return 1
            if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
                frame_id = buffer.get_frame_id()
                raw = bytes(buffer.get_data())
                width, height = buffer.get_image_width(), buffer.get_image_height()
                stream.push_buffer(buffer)
                received += 1
                last_time = time.time()
                if last_id is None:
                    first_time = last_time
                else:
                    gaps += (frame_id - last_id) % ID_VALUES - 1
                last_id = frame_id
                if series.offer(accepted, raw, width, height):
                    if first_arrival is None:
                        first_arrival = time.monotonic()
                    accepted += 1
                else:
                    dropped += 1
            else:
                stream.push_buffer(buffer)  # incomplete: its id shows as a gap
        series.finish(args.frames)
        seconds = time.monotonic() - first_arrival
    finally:
        camera.stop_acquisition()
    print(f"received {received} gaps {gaps} dropped {dropped} saved {args.frames} seconds {seconds:.3f} "
          f"first {first_time:.6f} last {last_time:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
