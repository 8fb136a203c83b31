"""Runs the real framegrab binary in a detached tmux pane of 80 x 25 and reads it back.

Each session has its own tmux server (a private socket in its own folder), so tests never
touch a user's tmux and can run side by side. The pane runs a small shell wrapper that records the
terminal settings before and after framegrab and its exit status, then stays alive so the
screen after exit can still be read.

Everything a test process makes (tmux servers, temporary folders) is also handed to a
guardian process that outlives it: when the test process ends in any way, even killed by
a timeout, the guardian stops those servers and removes those folders.
"""
import atexit
import os
import pathlib
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import launcher
from private_home import private_home

# Reads "tmux PID SOCKET" and "dir PATH" lines until the test process's end closes its
# input, then cleans up after it. It leaves the test process's tree first (a fork whose
# parent exits at once, in a session of its own): ctest ends a test that runs out of time
# by killing every process descended from it, and the guardian must outlive that.
_GUARDIAN = r"""
import os, shutil, sys
if os.fork() != 0:
    os._exit(0)
os.setsid()
sys.path.insert(0, os.environ["TMUX_DRIVER_DIR"])
from tmux_driver import stop_server
servers, dirs = [], []
for line in sys.stdin:
    kind, _, value = line.rstrip("\n").partition(" ")
    if kind == "tmux":
        pid, _, socket = value.partition(" ")
        servers.append((int(pid), socket))
    else:
        dirs.append(value)
for pid, socket in servers:
    stop_server(pid, socket)
for path in dirs:
    shutil.rmtree(path, ignore_errors=True)
"""
_guardian = None


def _guard(kind, value):
    """Has the guardian clean `value` up after this process, whatever way it ends."""
    global _guardian
    if _guardian is None:
        env = dict(os.environ, TMUX_DRIVER_DIR=os.path.dirname(os.path.abspath(__file__)))
        _guardian = subprocess.Popen([sys.executable, "-c", _GUARDIAN], stdin=subprocess.PIPE, text=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        _guardian.wait()  # the first process only, which leaves the guardian on its own
    _guardian.stdin.write(f"{kind} {value}\n")
    _guardian.stdin.flush()


def wait_until(predicate, what, timeout=20.0):
    """Polls `predicate` until it holds; fails the test with `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def stop_server(pid, socket):
    """Stops the tmux server `pid` that listens on `socket`: through the socket, and by its
    pid when the socket is gone (a test removed the folder first). The pid is trusted only
    while that process still names the socket, so a reused pid is left alone."""
    env = dict(os.environ)
    env.pop("TMUX", None)
    subprocess.run(["tmux", "-S", socket, "kill-server"], env=env, capture_output=True)
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            ours = socket.encode() in cmdline.read().split(b"\0")
        if ours:
            os.kill(pid, signal.SIGKILL)
    except (FileNotFoundError, ProcessLookupError):
        pass


def temp_dir(test=None, prefix="framegrab-e2e-"):
    """A new temporary folder, removed when `test` ends (if given) and in any case when
    this process ends."""
    path = pathlib.Path(tempfile.mkdtemp(prefix=prefix))
    _guard("dir", path)
    if test is not None:
        test.addCleanup(shutil.rmtree, path, True)
    else:
        atexit.register(shutil.rmtree, path, True)
    return path


class Session:
    """framegrab with `args` in a pane of its own, for `test`: closed when the test ends, and
    closing it ends the run and checks how it ended (see close)."""

    def __init__(self, test, *args, cwd=None, width=80, height=25, env=None, unset=(), runner=(), binary=None):
        """`test` is the unittest case the session reports to (None only where the caller
        closes it itself); `runner` is a command that framegrab runs under (it gets
        framegrab's path and args); `binary` another framegrab binary than FRAMEGRAB (a
        copy, say)."""
        self.binary = binary or launcher.FRAMEGRAB
        self.work = temp_dir()
        self.socket = str(self.work / "tmux.sock")  # removed with the folder
        self.closed = False
        self.status_checked = False
        self.cwd = pathlib.Path(cwd) if cwd else self.work
        command = " ".join(shlex.quote(a) for a in launcher.command(*args, runner=runner, binary=self.binary))
        prefix = " ".join(f"-u {shlex.quote(name)}" for name in unset)
        environment = {**private_home(self.work / "home"), **(env or {})}
        assigns = " ".join(f"{k}={shlex.quote(v)}" for k, v in environment.items())
        w = shlex.quote(str(self.work))
        # The wrapper ignores Ctrl-C itself so that it outlives framegrab and records its status.
        script = (
            f"trap '' INT QUIT; ulimit -c 0; stty -g > {w}/stty-before; "
            f"env {prefix} {assigns} {command} 2> {w}/stderr; "
            f"echo $? > {w}/status; stty -g > {w}/stty-after; "
            f"echo AFTER-EXIT; exec sleep 3600"
        )
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", str(width), "-y", str(height),
                  "-c", str(self.cwd), "sh", "-c", script)
        self.server_pid = int(self.tmux("display-message", "-p", "#{pid}").stdout.strip())
        _guard("tmux", f"{self.server_pid} {self.socket}")
        self.tmux("set-option", "-t", "main", "remain-on-exit", "on")
        if test is not None:
            test.addCleanup(self.close)

    # --- tmux plumbing -------------------------------------------------------------

    def tmux(self, *args, check=True):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        return subprocess.run(["tmux", "-S", self.socket, *args], env=env, check=check,
                              capture_output=True, text=True)

    def close(self):
        """Ends the run if it still goes, checks how it ended (see end_run), stops the tmux
        server and removes the session's files, whatever the check found; later calls do
        nothing."""
        if self.closed:
            return
        self.closed = True
        try:
            self.end_run()
        finally:
            stop_server(self.server_pid, self.socket)
            shutil.rmtree(self.work, ignore_errors=True)

    def end_run(self):
        """A run the test left going is ended as an operator would end it: by Q from the
        main screen's command prompt, which must give status 0 (and lets the sanitizers'
        checks at exit run); from anywhere else by SIGTERM, which must give 128 + SIGTERM.
        A run that ended by itself unseen must have ended with 0."""
        if self.status_checked:
            return
        if not self.work.exists():
            raise AssertionError("the session's folder is gone: how framegrab ended cannot be checked")
        wait_until(lambda: self.exited() or self.pid() is not None, "framegrab to start")
        if self.exited():
            self.wait_for_exit()
            return
        if self.at_command_prompt():
            self.keys("q")
            try:
                self.wait_for_text("Désirez vous quitter", timeout=20)
            except AssertionError:
                pass  # the key went to something else on the screen; the signal ends it
            else:
                self.keys("y")
                self.wait_for_exit(timeout=30)
                return
        pid = self.pid()
        if pid is not None:
            os.kill(pid, signal.SIGTERM)
        self.wait_for_exit(timeout=30, status=128 + signal.SIGTERM)

    def at_command_prompt(self):
        """The main screen waiting for a command key: the cursor after the prompt or after
        the last message, not in a line of input on the prompt's row."""
        column, row = self.cursor()
        return main_screen_shown(self.screen()) and (row != 24 or column < 16)

    def exited(self):
        status = self.work / "status"
        return status.exists() and status.read_text().strip() != ""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- reading -------------------------------------------------------------------

    def screen(self):
        """The pane's rows, each with trailing blanks removed (always `height` rows)."""
        out = self.tmux("capture-pane", "-p", "-t", "main").stdout
        rows = [line.rstrip() for line in out.split("\n")]
        return rows[:25] + [""] * (25 - len(rows[:25]))

    def row(self, y):
        """Row y, counted from 1 as the program counts."""
        return self.screen()[y - 1]

    def cursor(self):
        """(column, row), counted from 1."""
        x, y = self.tmux("display", "-p", "-t", "main", "#{cursor_x},#{cursor_y}").stdout.strip().split(",")
        return int(x) + 1, int(y) + 1

    def pane_flag(self, name):
        return self.tmux("display", "-p", "-t", "main", "#{" + name + "}").stdout.strip()

    def pid(self):
        """framegrab's process id: the first process below the pane's shell that runs the
        framegrab binary (not a runner in front of it), or None."""
        name = str(self.binary)
        binary = os.path.realpath(name if os.sep in name else shutil.which(name) or name)
        queue = [self.pane_flag("pane_pid")]
        while queue:
            parent = queue.pop(0)
            children = subprocess.run(["pgrep", "-P", parent], capture_output=True, text=True).stdout.split()
            for pid in children:
                try:
                    if os.path.realpath(f"/proc/{pid}/exe") == binary:
                        return int(pid)
                except OSError:
                    continue
            queue += children
        return None

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen was:\n" + "\n".join(rows) +
                                     f"\nframegrab's stderr: {self.stderr()!r}")
            time.sleep(0.05)

    def wait_for_text(self, text, timeout=10.0):
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))

    def wait_for_exit(self, timeout=10.0, status=0):
        """Waits for framegrab's end and checks it: exit status `status`, no sanitizer report
        on stderr. Returns the status."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                raise AssertionError("framegrab did not exit; screen was:\n" + "\n".join(self.screen()) +
                                     f"\nframegrab's stderr: {self.stderr()!r}")
            time.sleep(0.05)
        self.wait_for_text("AFTER-EXIT")
        ended = int((self.work / "status").read_text())
        self.status_checked = True
        launcher.check_end(f"framegrab in tmux ({self.binary})", ended, status, self.stderr())
        return ended

    def stderr(self):
        """What framegrab wrote on stderr so far."""
        try:
            return (self.work / "stderr").read_text(errors="replace")
        except FileNotFoundError:
            return ""

    def terminal_restored(self):
        """The same tty settings as before, the normal screen back and the cursor shown."""
        before = (self.work / "stty-before").read_text()
        after = (self.work / "stty-after").read_text()
        return before == after and self.pane_flag("alternate_on") == "0" and self.pane_flag("cursor_flag") == "1"

    # --- typing --------------------------------------------------------------------

    def keys(self, *keys):
        """tmux key names (Enter, Escape, NPage, Home, ...) or literal text."""
        for key in keys:
            self.tmux("send-keys", "-t", "main", key)
            time.sleep(0.03)

    def type(self, text):
        self.tmux("send-keys", "-t", "main", "-l", "--", text)  # text may start with "-"
        time.sleep(0.03)

    def reset_message_line(self):
        """Goes through the configuration screen and back from the main screen, which
        leaves "Menu principal." on the message line: a message shown after this is new."""
        self.keys("C")
        self.wait_for_text("↔Configuration du logiciel :")
        self.keys("S")
        self.wait_for_text("Sauvegarder les changements et revenir au menu principal  ? [y/n]")
        self.keys("y")
        self.wait_for(lambda rows: main_screen_shown(rows) and message_line(rows) == "Menu principal.",
                      what="the main screen after the configuration screen")


MAIN_SCREEN = {
    1: " ► Utilitaire d'acquisition 512*256*256 greyscale  - version 2.02 - 08/99. ◄",
    5: "    ↔Visualisation 64 niveaux de gris (mode 13):",
    6: "         -(G)el simple sur le moniteur de controle.",
    17: "    ↔(Q)uitte le logiciel.",
    21: " status :",
    24: "► Commande :",
}


def main_screen_shown(rows):
    return all(rows[y - 1].startswith(text) for y, text in MAIN_SCREEN.items())


def message_line(rows):
    """The message line from column 12."""
    return rows[20][11:]
