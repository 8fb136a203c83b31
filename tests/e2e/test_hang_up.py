"""A terminal that goes away without sending SIGHUP (framegrab started by setsid, or under a
shell that ignores SIGHUP): the run ends as a hang-up ends it, at once, the file in hand
finished, and never spins on end of input."""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import threading
import unittest

import launcher
from private_home import private_home
from tmux_driver import temp_dir, wait_until

PICTURE = bytes((x * 7 + y * 3) & 0xFF for y in range(256) for x in range(512))
PCX_SIZE_AT_LEAST = 128 + 256 * 512 + 769


class PtyRun:
    """framegrab on a pseudo-terminal of 80 x 25 that is not its controlling terminal, so
    that closing the terminal sends it no signal."""

    def __init__(self, test, *args):
        self.root = temp_dir(test, "framegrab-hangup-")
        (self.root / "capture").mkdir()
        source = self.root / "source.pgm"
        source.write_bytes(b"P5\n512 256\n255\n" + PICTURE)
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", **private_home(self.root / "home"))
        self.stderr = open(self.root / "stderr", "wb")
        test.addCleanup(self.stderr.close)
        self.process = launcher.Run(test, "--preview=none", f"--source={source}", f"--drive=C:{self.root}", *args,
                                    stdin=slave, stdout=slave, stderr=self.stderr, start_new_session=True, env=env,
                                    cwd=self.root)
        os.close(slave)
        test.addCleanup(self.hang_up)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.closing = threading.Event()
        self.reader = threading.Thread(target=self.read_all, daemon=True)
        self.reader.start()

    def read_all(self):
        # Never blocked in a read: a descriptor another thread reads is not closed by close().
        while not self.closing.is_set():
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk

    def shown(self, text):
        with self.lock:
            return text.encode() in self.output

    def type(self, text):
        os.write(self.master, text.encode())

    def hang_up(self):
        if not self.closing.is_set():
            self.closing.set()
            self.reader.join()
            os.close(self.master)

    def files(self):
        return sorted(p.name for p in (self.root / "capture").iterdir())

    def cpu_seconds(self):
        fields = (open(f"/proc/{self.process.pid}/stat").read().rsplit(")", 1)[1]).split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class HangUpWithoutSignal(unittest.TestCase):
    def test_at_the_main_screen_the_run_ends_as_by_sighup(self):
        run = PtyRun(self, "--timing=instant")
        wait_until(lambda: run.shown("Commande"), "the main screen")
        run.hang_up()
        try:
            run.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail(f"still running after the hang-up, {run.cpu_seconds():.1f} s of CPU used")
        run.process.finish(status=-signal.SIGHUP)

    def test_during_a_series_the_file_in_hand_is_finished_and_the_run_ends(self):
        run = PtyRun(self, "--timing=pal")  # 25 frames a second: 999 take 40 s
        wait_until(lambda: run.shown("Commande"), "the main screen")
        run.type("A")
        wait_until(lambda: run.shown("nombre"), "the count prompt")
        run.type("999\r")
        wait_until(lambda: run.shown("premieres"), "the prefix prompt")
        run.type("hup\r")
        wait_until(lambda: run.shown("[y/n]?"), "the confirmation")
        run.type("y")
        wait_until(lambda: len(run.files()) >= 3, "the first files", timeout=30)
        run.hang_up()
        try:
            run.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail(f"still running after the hang-up, {len(run.files())} files, {run.cpu_seconds():.1f} s of CPU")
        run.process.finish(status=-signal.SIGHUP)
        names = run.files()
        self.assertLess(len(names), 999, "the series was cut short")
        self.assertEqual(names, [f"hup{n:03d}.pcx" for n in range(1, len(names) + 1)], "whole files, none hidden")
        for name in names:
            self.assertGreaterEqual((run.root / "capture" / name).stat().st_size, PCX_SIZE_AT_LEAST, name)


if __name__ == "__main__":
    unittest.main()
