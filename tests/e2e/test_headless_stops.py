"""Stop signals while framegrab -o is blocked: in a write to a reader that does not read, in
the wait for a FIFO's reader, in the open of a source that does not answer; each ends the
run at once with the first signal's status. And SIGPIPE as the parent left it."""
import array
import fcntl
import os
import pathlib
import signal
import socket
import subprocess
import termios
import threading
import unittest

import launcher
from net_namespace import net_namespace
from test_headless import bare_env
from test_headless_targets import HeadlessRun
from tmux_driver import wait_until


def signal_mask(pid, field):
    """A signal set of process `pid`'s status (SigCgt: handled, ShdPnd: sent, not yet taken)."""
    try:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
    except FileNotFoundError:
        return 0
    for line in status.splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1], 16)
    return 0


def handles(pid, signo):
    """Whether process `pid` has a handler for `signo` (its stop handlers are in place)."""
    return (signal_mask(pid, "SigCgt") >> (signo - 1)) & 1 == 1


def bytes_waiting(fd):
    waiting = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, waiting)
    return waiting[0]


class Stops(HeadlessRun):
    def start(self, *args, stdout=subprocess.DEVNULL):
        return self.start_fg(*args, stdout=stdout)

    def assert_stopped(self, fg, signo, saved=0):
        """Ends well before a stream's 10 s open timeout could have ended it instead."""
        _, err = fg.finish(status=128 + signo, timeout=30)
        self.assertIn(f"stopped by {signo.name}; {saved} frames saved\n".encode(), err)

    def test_a_stop_ends_a_write_nobody_reads_with_the_first_signals_status(self):
        for first, then in ((signal.SIGTERM, None), (signal.SIGINT, signal.SIGHUP), (signal.SIGHUP, signal.SIGTERM)):
            with self.subTest(first=first.name, then=then and then.name):
                reader, writer = os.pipe()
                self.addCleanup(os.close, reader)
                fg = self.start("-o", "-", "--format=pgm", stdout=writer)
                os.close(writer)
                # A PGM is more than a pipe holds: once the pipe is full, the write waits.
                size = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
                wait_until(lambda: bytes_waiting(reader) >= size, "the pipe filled")
                fg.send_signal(first)
                if then:
                    # Once the first is taken, a second one changes nothing.
                    wait_until(lambda: fg.poll() is not None or not (signal_mask(fg.pid, "ShdPnd") >> (first - 1)) & 1,
                               "the first signal taken")
                    if fg.poll() is None:
                        fg.send_signal(then)
                self.assert_stopped(fg, first)

    def test_a_stop_ends_the_wait_for_a_fifos_reader(self):
        # A FIFO as the one frame's file, and as the record file (-y as before, when the
        # open itself waited and a stop ended it as a failure).
        for args, fifo in ((["-o", "f", "--format=png"], "f"), (["-o", "x.png", "--metadata=m.csv", "-y"], "m.csv")):
            with self.subTest(fifo=fifo):
                os.mkfifo(self.out / fifo)
                fg = self.start(*args)
                wait_until(lambda: handles(fg.pid, signal.SIGTERM), "the stop handlers")
                fg.send_signal(signal.SIGTERM)
                self.assert_stopped(fg, signal.SIGTERM)
                self.assertEqual(self.names(), [fifo])
                (self.out / fifo).unlink()

    def silent_tcp_server(self, endless_headers):
        """A server that takes the connection and never sends a whole answer; its `taken`
        event is set once framegrab has connected."""
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(("127.0.0.1", 0))
        server.listen()
        taken = threading.Event()
        done = threading.Event()

        def serve():
            try:
                connection, _ = server.accept()
            except OSError:
                return
            with connection:
                taken.set()
                if endless_headers:
                    connection.sendall(b"HTTP/1.1 200 OK\r\n")
                while not done.wait(0.05):
                    if endless_headers:
                        try:
                            connection.sendall(b"X-Filler: more of the same\r\n")
                        except OSError:
                            return
        thread = threading.Thread(target=serve, daemon=True)
        thread.start()
        self.addCleanup(thread.join, 30)
        self.addCleanup(done.set)
        return f"http://127.0.0.1:{server.getsockname()[1]}/stream", lambda: taken.wait(60)

    def silent_udp_port(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]

        def bound():
            # framegrab's socket on the port, as the kernel lists it
            rows = pathlib.Path("/proc/net/udp").read_text().splitlines()[1:]
            return any(row.split()[1].endswith(f":{port:04X}") for row in rows)

        def reached():
            wait_until(bound, "framegrab listening on the UDP port")
            return True
        return f"udp://127.0.0.1:{port}", reached

    def test_a_stop_ends_the_open_of_a_source_that_does_not_answer(self):
        # Aravis looks for a camera it does not find for a second, and cannot be woken.
        for what in ("an HTTP server that never answers", "endless headers", "a silent UDP port",
                     "a GenICam camera that is not there"):
            with self.subTest(what=what):
                runner = ()
                if what == "a silent UDP port":
                    url, reached = self.silent_udp_port()
                elif what.startswith("a GenICam"):
                    # Aravis's discovery broadcasts: only into a network of the test's own.
                    runner = tuple(net_namespace(self).command([]))
                    url, reached = "genicam:framegrab-no-such-camera", lambda: True
                else:
                    url, reached = self.silent_tcp_server(endless_headers=what == "endless headers")
                fg = launcher.Run(self, f"--source={url}", "-o", "x.png", stdout=subprocess.DEVNULL, cwd=self.out,
                                  env=bare_env(self.home), runner=runner)
                self.assertTrue(reached(), "framegrab never reached the source")
                wait_until(lambda: handles(fg.pid, signal.SIGINT), "the stop handlers")
                fg.send_signal(signal.SIGINT)
                self.assert_stopped(fg, signal.SIGINT)
                self.assertEqual(self.names(), [])


class Sigpipe(HeadlessRun):
    def test_a_reader_that_went_away_ends_the_run_as_the_parent_set_sigpipe(self):
        # Python ignores SIGPIPE: a child started without restoring signals inherits that.
        for ignored in (False, True):
            with self.subTest(ignored=ignored):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    done = self.run_fg("-o", "-", "--format=pgm", stdout=writer, restore_signals=not ignored,
                                       status=1 if ignored else -signal.SIGPIPE)
                finally:
                    os.close(writer)
                if ignored:
                    self.assertIn(b"standard output: Broken pipe; 0 frames saved\n", done.stderr)


if __name__ == "__main__":
    unittest.main()
