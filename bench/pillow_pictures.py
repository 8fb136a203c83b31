#!/usr/bin/env python3
"""Pillow beside framegrab's encoders: the size and encoding time of the frames
picture_options measures (its --raw sets: 16 frames of the test chart, 4 camera-like
frames) as PNG with Pillow's defaults and levels, and as TIFF by Pillow's compressions
(libtiff), into memory; the encodings take turns round after round, each figure the
median of the rounds' means. Sizes are means over a set.

    bench/pillow_pictures.py BUILD_DIR [ROUNDS, default 15]
"""
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

FRAME = 512 * 256


def frames(path):
    with open(path, "rb") as f:
        data = f.read()
    return [Image.frombytes("L", (512, 256), data[i:i + FRAME]) for i in range(0, len(data), FRAME)]


def main() -> int:
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([os.path.join(build, "bench", "picture_options"), "--raw", folder], check=True)
        sets = {"test chart (16 frames)": frames(os.path.join(folder, "chart.raw")),
                "camera-like (4 frames)": frames(os.path.join(folder, "camera.raw"))}
    encodings = {"Pillow png (defaults: level 6)": ("PNG", {})}
    for level in (1, 3, 9):
        encodings[f"Pillow png level {level}"] = ("PNG", {"compress_level": level})
    for compression in ("raw", "packbits", "tiff_lzw", "tiff_adobe_deflate"):
        encodings[f"Pillow tiff {compression}"] = ("TIFF", {"compression": compression})
    times = {(e, s): [] for e in encodings for s in sets}
    sizes = {}
    for _ in range(rounds):
        for name, (kind, options) in encodings.items():
            for set_name, pictures in sets.items():
                total = 0
                start = time.perf_counter()
                for picture in pictures:
                    out = io.BytesIO()
                    picture.save(out, kind, **options)
                    total += out.tell()
                times[name, set_name].append((time.perf_counter() - start) * 1e6 / len(pictures))
                sizes[name, set_name] = total / len(pictures)
    print(f"one 512 x 256 frame, medians of {rounds} rounds, encodings in turn; load {os.getloadavg()[0]:.1f}")
    print(f"{'':38s}" + "".join(f" {s:>24s}" for s in sets))
    for name in encodings:
        cells = "".join(f" {sizes[name, s]:10.0f} B {statistics.median(times[name, s]):9.1f} us" for s in sets)
        print(f"{name:38s}{cells}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
