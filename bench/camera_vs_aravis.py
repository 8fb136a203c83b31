#!/usr/bin/env python3
"""A GenICam camera's headless capture against an Aravis loop doing the same work, whole
processes, in turns: Aravis's simulated camera (arv-fake-gv-camera-0.8) asked for RATE
frames/s, and
  - framegrab -o DIR/c%05d.png -n FRAMES --source=genicam:127.0.0.1,AcquisitionFrameRate=RATE
    --metadata=DIR.csv: frames saved a second (from its records' first to last time), and
    the frames the camera sent meanwhile (its datagrams, counted by the network namespace,
    divided by the datagrams a frame takes): the share of them saved; as root, Aravis then
    receives through a packet socket, which hands frames over in bursts;
  - the same without CAP_NET_RAW, so that Aravis receives through its UDP socket;
  - bench/aravis_png_loop.py, the same count of frames through Aravis to durable PNG files
    (Pillow): frames received, frame ids missing, frames dropped, saved a second;
with each process's CPU time (every thread) and the load. With --before OTHER_BUILD, the
same two framegrab runs of that build too, in the same turns, for a change's before and after.

The camera listens on a fixed port of 127.0.0.1: the script runs itself in a network
namespace of its own (unshare -n, as root), so no other camera on the machine is seen.

    bench/camera_vs_aravis.py BUILD_DIR [--before OTHER_BUILD] [--frames 2000] [--rounds 7] [--rate 1000]
        [--folder /var/tmp]
"""
import argparse
import csv
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

CAMERA = "127.0.0.1"
HERE = os.path.dirname(os.path.abspath(__file__))
IN_NAMESPACE = "FRAMEGRAB_BENCH_NETNS"


def out_datagrams() -> int:
    with open("/proc/net/snmp", encoding="ascii") as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(rows[1][rows[0].index("OutDatagrams")])


class DatagramClock:
    """The namespace's UDP datagrams sent, sampled every 10 ms with the wall clock."""

    def __init__(self):
        self.samples = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            self.samples.append((time.time(), out_datagrams()))
            time.sleep(0.01)

    def between(self, start: float, end: float) -> int:
        inside = [n for t, n in self.samples if start <= t <= end]
        return inside[-1] - inside[0] if len(inside) > 1 else 0

    def close(self):
        self.stop.set()
        self.thread.join()


def timed(argv: list, **kwargs):
    """(wall s, cpu s, stdout) of a whole process."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True, **kwargs)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{argv[0]} failed ({status})")
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime, out


def start_camera(serial: str):
    camera = subprocess.Popen(["arv-fake-gv-camera-0.8", "-i", CAMERA, "-s", serial], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        answer = subprocess.run(["arv-tool-0.8", "-a", CAMERA, "control", "DeviceID"], capture_output=True,
                                text=True, timeout=30).stdout
        if serial in answer:
            return camera
        time.sleep(0.1)
    camera.kill()
    raise RuntimeError("the simulated camera did not answer")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--before", help="another build, run in the same turns")
    parser.add_argument("--frames", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--rate", type=float, default=1000.0)
    parser.add_argument("--folder", default="/var/tmp")
    args = parser.parse_args()
    if os.environ.get(IN_NAMESPACE) != "1":
        env = dict(os.environ, **{IN_NAMESPACE: "1"})
        script = 'ip link set lo up && exec "$0" "$@"'
        return subprocess.run(["unshare", "-n", "sh", "-c", script, sys.executable, *sys.argv], env=env).returncode

    binaries = {"framegrab": os.path.join(os.path.abspath(args.build), "src", "framegrab")}
    if args.before:
        binaries["before"] = os.path.join(os.path.abspath(args.before), "src", "framegrab")
    work = tempfile.mkdtemp(prefix="framegrab-camera-", dir=args.folder)
    # Removed also if this is killed: the remover outlives it, reading a pipe from it.
    remover = subprocess.Popen([sys.executable, os.path.join(HERE, "own_folder.py"), "--remove-when-closed", work],
                               stdin=subprocess.PIPE)
    remover.wait()
    camera = start_camera(f"FGBENCH{os.getpid()}")
    clock = DatagramClock()
    captures = [(f"{name}{udp}", binary, udp == "_udp") for name, binary in binaries.items() for udp in ("", "_udp")]
    rows = {kind: [] for kind, _, _ in captures}
    rows["aravis"] = []
    no_raw = ["setpriv", "--inh-caps=-net_raw", "--bounding-set=-net_raw"]
    print(f"camera asked for {args.rate:.0f} frames/s, {args.frames} frames a run; "
          f"load {os.getloadavg()[0]:.1f} at the start", flush=True)
    try:
        per_frame = None
        for r in range(args.rounds):
            kinds = ["aravis", *(kind for kind, _, _ in captures)]
            for kind in kinds if r % 2 == 0 else reversed(kinds):
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                os.mkdir(out)
                subprocess.run(["sync", "-f", work], check=True)
                if kind == "aravis":
                    wall, cpu, text = timed([sys.executable, os.path.join(HERE, "aravis_png_loop.py"), CAMERA, out,
                                             str(args.frames), "--rate", str(args.rate)])
                    f = dict(zip(text.split()[::2], map(float, text.split()[1::2])))
                    # The datagrams a frame takes: those sent while the loop saw frames come,
                    # over the frames the camera numbered meanwhile.
                    numbered = f["received"] + f["gaps"] - 1
                    per_frame = clock.between(f["first"], f["last"]) / numbered
                    rows["aravis"].append((args.frames / f["seconds"], numbered / (f["last"] - f["first"]),
                                           f["gaps"], f["dropped"], cpu, wall))
                    continue
                records = os.path.join(work, "records.csv")
                _, framegrab, udp = next(c for c in captures if c[0] == kind)
                runner = no_raw if udp else []
                wall, cpu, _ = timed([*runner, framegrab, "-o", os.path.join(out, "c%05d.png"), "-n", str(args.frames),
                                      "-q", "-y", f"--source=genicam:{CAMERA},AcquisitionFrameRate={args.rate:g}",
                                      f"--metadata={records}"])
                with open(records, newline="", encoding="utf-8") as f:
                    table = list(csv.DictReader(f))
                times = [datetime.datetime.fromisoformat(row["time_utc"].replace("Z", "+00:00")).timestamp()
                         for row in table]
                ids = [int(row["frame_id"]) for row in table]
                seconds = times[-1] - times[0]
                saved = (len(times) - 1) / seconds
                sent = clock.between(times[0], times[-1]) / per_frame / seconds if per_frame else 0.0
                missing = ids[-1] - ids[0] + 1 - len(ids)  # ids the camera numbered that no file holds
                rows[kind].append((saved, sent, cpu, wall, missing))
            runs = [f"{kind} {rows[kind][-1][0]:.0f}/s saved, {rows[kind][-1][4]} ids missing"
                    for kind, _, _ in captures]
            print(f"  round {r + 1}: {', '.join(runs)}, aravis loop {rows['aravis'][-1][0]:.0f}/s; "
                  f"load {os.getloadavg()[0]:.1f}", flush=True)
    finally:
        clock.close()
        camera.terminate()
        camera.wait()
        shutil.rmtree(work, ignore_errors=True)
        remover.stdin.close()

    def med(kind, i):
        return statistics.median(row[i] for row in rows[kind])

    print(f"medians of {args.rounds} rounds in turns; load {os.getloadavg()[0]:.1f} at the end")
    for kind, _, udp in captures:
        label = "  without CAP_NET_RAW:" if udp else f"{kind} -o, PNG:"
        print(f"  {label:30}{med(kind, 0):6.0f} frames/s saved of {med(kind, 1):6.0f}/s sent "
              f"({statistics.median(r[0] / r[1] for r in rows[kind] if r[1]) * 100:.0f} % saved), "
              f"{med(kind, 4):.0f} ids missing, cpu {med(kind, 2):.2f} s, wall {med(kind, 3):.2f} s")
    print(f"  aravis loop, PNG (as root):   {med('aravis', 0):6.0f} frames/s saved of {med('aravis', 1):6.0f}/s sent, "
          f"{med('aravis', 2):.0f} ids missing, {med('aravis', 3):.0f} dropped, "
          f"cpu {med('aravis', 4):.2f} s, wall {med('aravis', 5):.2f} s")
    for kind, _, _ in captures:
        ratios = [a[0] / b[0] for a, b in zip(rows[kind], rows["aravis"])]
        print(f"  ratio {kind} / aravis loop, frames saved a second: {statistics.median(ratios):.2f} "
              f"({min(ratios):.2f}-{max(ratios):.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
