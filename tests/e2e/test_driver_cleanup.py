"""The test driver leaves nothing behind: a session's tmux server stops even when a test
removed its folder (and so its socket) first, and when the test process itself is killed."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time
import unittest

from private_home import XDG_FOLDERS
from tmux_driver import Session, main_screen_shown
from x_display import TerminalWindow, XDisplay, missing_programs


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(") ")[1][0] != "Z"
    except FileNotFoundError:
        return False


def wait_gone(test, pid, what):
    deadline = time.monotonic() + 30
    while alive(pid):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            test.fail(f"{what} still runs")
        time.sleep(0.05)


def kill_tree(child):
    """SIGKILL to `child` and to every process descended from it, found through /proc."""
    parents = {}
    for proc in pathlib.Path("/proc").iterdir():
        try:
            if proc.name.isdigit():
                parents[int(proc.name)] = int((proc / "stat").read_text().rsplit(") ", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    doomed, found = [child.pid], True
    while found:
        found = [pid for pid, parent in parents.items() if parent in doomed and pid not in doomed]
        doomed += found
    for pid in doomed:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as environ:
        return dict(item.decode().partition("=")[::2] for item in environ.read().split(b"\0") if item)


class DriverCleanup(unittest.TestCase):
    def assert_home_inside(self, pid, folder):
        # Read while the process is still starting (in the middle of its exec), the
        # environment can come back empty: wait for the one it runs with.
        deadline = time.monotonic() + 30
        while "HOME" not in (env := environment(pid)) and time.monotonic() < deadline:
            time.sleep(0.05)
        for name in ("HOME", *XDG_FOLDERS):
            self.assertTrue(pathlib.Path(env[name]).is_relative_to(folder), f"{name}={env.get(name)}")
            self.assertTrue(pathlib.Path(env[name]).is_dir(), name)

    def test_programs_in_tmux_and_in_terminal_windows_get_a_home_of_their_own(self):
        s = Session(self, "--preview=none")
        s.wait_for(main_screen_shown)
        self.assert_home_inside(s.pid(), s.work)
        for terminal in ("xterm", "kitty"):
            if missing_programs(terminal):
                continue
            with self.subTest(terminal=terminal):
                with XDisplay() as display:
                    window = TerminalWindow(self, display, terminal, "--preview=none")
                    self.assert_home_inside(window.process.pid, window.work)  # the terminal itself
                    self.assert_home_inside(window.pid(), window.work)
                    window.close()

    def test_close_stops_the_server_whose_folder_is_already_gone(self):
        s = Session(self, "--preview=none")
        s.wait_for(main_screen_shown)
        shutil.rmtree(s.work)
        with self.assertRaisesRegex(AssertionError, "folder is gone"):  # its end unseen, which fails the test
            s.close()
        wait_gone(self, s.server_pid, "the tmux server")

    def test_a_killed_test_process_leaves_no_server_and_no_folder(self):
        # Killed alone, or with every process descended from it, as ctest ends a test that
        # runs out of time.
        for kill in (lambda child: child.kill(), kill_tree):
            with self.subTest(kill=getattr(kill, "__name__", "alone")):
                child = subprocess.Popen(
                    [sys.executable, "-c",
                     "import sys, time; from tmux_driver import Session, main_screen_shown, temp_dir\n"
                     "s = Session(None, '--preview=none'); s.wait_for(main_screen_shown)\n"
                     "print(s.server_pid, s.work, temp_dir(), flush=True); time.sleep(600)"],
                    stdout=subprocess.PIPE, text=True)
                self.addCleanup(child.wait)
                self.addCleanup(child.kill)
                pid, *folders = child.stdout.readline().split()
                kill(child)
                wait_gone(self, int(pid), "the killed test's tmux server")
                deadline = time.monotonic() + 30
                while any(map(os.path.exists, folders)) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual([f for f in folders if os.path.exists(f)], [])


if __name__ == "__main__":
    unittest.main()
