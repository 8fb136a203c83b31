#!/usr/bin/env python3
"""Another program on the same disk, for durable_designs.sh: it writes 4 KiB to a file of
its own and fdatasync's it, over and over, and logs "START_S LATENCY_MS" for each
(CLOCK_REALTIME seconds), until its standard input ends: what a design costs a program
that needs its own small writes durable while the series runs.

    bench/fsync_neighbour.py FOLDER LOG
"""
import os
import sys
import threading
import time


def main() -> int:
    folder, log = sys.argv[1], sys.argv[2]
    stop = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    fd = os.open(os.path.join(folder, "neighbour-journal"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    block = b"n" * 4096
    offset = 0
    with open(log, "w", encoding="ascii") as out:
        while not stop.is_set():
            start = time.time()
            os.pwrite(fd, block, offset)
            os.fdatasync(fd)
            out.write(f"{start:.6f} {(time.time() - start) * 1e3:.3f}\n")
            offset = (offset + 4096) % (1 << 20)
            time.sleep(0.002)
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
