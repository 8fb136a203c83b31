"""Runs the real framegrab binary in real terminal emulators (xterm as a VT340, kitty) on a
private virtual X display, types at them with xdotool and takes screenshots.

Each XDisplay starts its own Xvfb on a display number the server picks itself (-displayfd),
so tests never touch a user's display and can run side by side; close() stops it. A
TerminalWindow records what the terminal received (its log) and framegrab's exit status in
a folder of its own, removed by close().
"""
import io
import os
import re
import pathlib
import select
import shlex
import shutil
import signal
import subprocess
import time
import uuid

import launcher
from private_home import private_home
from tmux_driver import temp_dir, wait_until

NEEDED = {
    "xterm": ("Xvfb", "xterm", "xdotool", "import"),
    "kitty": ("Xvfb", "kitty", "xdotool", "import"),
}


def missing_programs(terminal):
    """The programs a test in this terminal needs that are not installed."""
    return [p for p in NEEDED[terminal] if shutil.which(p) is None]


def stop_process(process):
    """Ends `process`: politely, then for good if it takes more than 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class XDisplay:
    def __init__(self, width=1024, height=768, timeout=30.0):
        read_end, write_end = os.pipe()
        try:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not say which display it took")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it took a display")
                number += chunk
        except BaseException:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()

    @property
    def env(self):
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *command, **kwargs):
        return subprocess.run(list(command), env=self.env, capture_output=True, check=False, **kwargs)

    def screenshot(self, window="root"):
        """The whole screen, or one window, as a PIL image (RGB)."""
        from PIL import Image
        png = self.run("import", "-window", window, "png:-").stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def window_named(self, name, timeout=20.0):
        """The id of the one window titled `name`, once it is mapped."""
        # xdotool's patterns do not match beyond ASCII: look for the ASCII start, then compare.
        ascii_part = name.encode().split(b"\xe2")[0].strip().decode()
        deadline = time.monotonic() + timeout
        while True:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{ascii_part}").stdout.split()
            named = [w.decode() for w in found if self.title(w.decode()) == name]
            if named:
                return named[0]
            if time.monotonic() > deadline:
                raise AssertionError(f"no window titled {name!r}")
            time.sleep(0.05)

    def title(self, window):
        return self.run("xdotool", "getwindowname", window).stdout.decode().strip()

    def text_property(self, window, name):
        """(type, text) of a window's text property as xprop reads it in a UTF-8 locale, or None."""
        out = subprocess.run(["xprop", "-id", window, name], env=dict(self.env, LC_ALL="C.UTF-8"),
                             capture_output=True, text=True).stdout.strip()
        found = re.match(rf'^{re.escape(name)}\(([^)]*)\) = "(.*)"$', out)
        return (found.group(1), found.group(2)) if found else None

    def wait_for_title(self, window, title, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.title(window) != title:
            if time.monotonic() > deadline:
                raise AssertionError(f"the window's title stayed {self.title(window)!r}, not {title!r}")
            time.sleep(0.05)

    def visible(self, window):
        return b"IsViewable" in self.run("xwininfo", "-id", window).stdout

    def close(self):
        stop_process(self.server)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# An APC string, which both terminals ignore: the shell prints it once framegrab has ended.
END_MARK = b"\x1b_framegrab-test-end\x1b\\"
END_MARK_PRINTF = "\\033_framegrab-test-end\\033\\\\"


class TerminalWindow:
    """framegrab with `args` in an 80 x 25 window of `terminal` ("xterm" or "kitty"), for
    `test`: closed when the test ends, and closing it ends the run and checks how it ended."""

    def __init__(self, test, display, terminal, *args, cwd=None, env=None):
        self.display = display
        self.work = temp_dir(prefix="framegrab-x-")  # removed by close, or after a killed test
        self.log = self.work / "log"
        self.title = f"framegrab-{uuid.uuid4().hex[:12]}"
        self.status_checked = False
        self.closed = False
        w = shlex.quote(str(self.work))
        assigns = " ".join(f"{k}={shlex.quote(v)}" for k, v in (env or {}).items())
        command = " ".join(shlex.quote(a) for a in launcher.command(*args))
        script = (f"cd {shlex.quote(str(cwd or self.work))}; env {assigns} {command} 2> {w}/stderr; "
                  f"echo $? > {w}/status; printf '{END_MARK_PRINTF}'; exec sleep 3600")
        run_env = dict(display.env, **private_home(self.work / "home"))
        if terminal == "xterm":
            resources = {"decTerminalID": "vt340", "numColorRegisters": "256", "metaSendsEscape": "true",
                         "logFile": str(self.log)}
            # A font with the screens' box and arrow glyphs; the default fixed font lacks them.
            argv = ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "9", "-bg", "black", "-fg", "white",
                    "-geometry", "80x25+0+0",
                    "-title", self.title, "-name", self.title, "-l", "-lf", str(self.log)]
            for name, value in resources.items():
                argv += ["-xrm", f"XTerm*{name}: {value}"]
            argv += ["-e", "sh", "-c", script]
        elif terminal == "kitty":
            # No GPU on a virtual display: Mesa's software OpenGL.
            run_env["LIBGL_ALWAYS_SOFTWARE"] = "1"
            argv = ["kitty", "--config", "NONE", "--title", self.title, "--name", self.title,
                    "--dump-bytes", str(self.log),
                    "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                    "-o", "remember_window_size=no", "-o", "background=#000000", "-o", "foreground=#ffffff",
                    "-o", "cursor_blink_interval=0", "sh", "-c", script]
        else:
            raise ValueError(terminal)
        with open(self.work / "terminal-stderr", "wb") as terminal_stderr:
            self.process = subprocess.Popen(argv, env=run_env, cwd=self.work, stdout=subprocess.DEVNULL,
                                            stderr=terminal_stderr)
        self._window = None
        test.addCleanup(self.close)

    # --- reading -------------------------------------------------------------------

    def output(self):
        """Every byte the terminal received so far."""
        try:
            return self.log.read_bytes()
        except FileNotFoundError:
            return b""

    def wait_for_output(self, text, since=0, timeout=30.0):
        """Waits until `text` (str or bytes) arrives after byte `since`; the log is the proof."""
        data = text.encode() if isinstance(text, str) else text
        deadline = time.monotonic() + timeout
        while data not in self.output()[since:]:
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {text!r} from framegrab; stderr: {self.stderr()}")
            time.sleep(0.05)

    def mark(self):
        return len(self.output())

    def stderr(self):
        path = self.work / "stderr"
        return path.read_text(errors="replace") if path.exists() else ""

    def pid(self, timeout=30.0):
        """framegrab's process id: the process running FRAMEGRAB in this window's folder."""
        binary = os.path.realpath(shutil.which(launcher.FRAMEGRAB) or launcher.FRAMEGRAB)
        deadline = time.monotonic() + timeout
        while True:
            for proc in pathlib.Path("/proc").iterdir():
                try:
                    if (proc.name.isdigit() and os.readlink(proc / "exe") == binary
                            and os.readlink(proc / "cwd") == str(self.work)):
                        return int(proc.name)
                except OSError:
                    continue
            if time.monotonic() > deadline:
                raise AssertionError("framegrab is not running")
            time.sleep(0.05)

    def exited(self):
        status = self.work / "status"
        return status.exists() and status.read_text().strip() != ""

    def wait_for_exit(self, timeout=30.0, status=0):
        """Waits for framegrab's end and checks it: exit status `status`, no sanitizer report
        on stderr. Returns the status."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                raise AssertionError(f"framegrab did not exit; stderr: {self.stderr()!r}")
            time.sleep(0.05)
        # The shell's mark comes after the last byte framegrab wrote: once the terminal has
        # logged it, the log holds all that framegrab sent, however slow the terminal is.
        self.wait_for_output(END_MARK, timeout=max(deadline - time.monotonic(), 5.0))
        ended = int((self.work / "status").read_text())
        self.status_checked = True
        launcher.check_end(f"framegrab in {self.title}", ended, status, self.stderr())
        return ended

    def screenshot(self):
        return self.display.screenshot()

    def wait_for_screen(self, predicate, timeout=30.0, what="the screen"):
        """Polls screenshots until predicate(image) holds; returns that image."""
        deadline = time.monotonic() + timeout
        while True:
            image = self.screenshot()
            if predicate(image):
                return image
            if time.monotonic() > deadline:
                keep_screenshot(image, f"timed-out-{self.title}")
                raise AssertionError(f"timed out waiting for {what}")
            time.sleep(0.2)

    # --- typing --------------------------------------------------------------------

    def window(self, timeout=30.0):
        if self._window is None:
            deadline = time.monotonic() + timeout
            while True:
                # By its instance name: framegrab's status line takes the title over.
                found = self.display.run("xdotool", "search", "--classname", self.title, text=True).stdout.split()
                if found:
                    self._window = found[0]
                    break
                if time.monotonic() > deadline:
                    raise AssertionError(f"no window named {self.title}")
                time.sleep(0.1)
        return self._window

    def keys(self, *names):
        """X key names as xdotool knows them (m, KP_1, shift+F2, alt+a), typed in turn."""
        window = self.window()
        self.display.run("xdotool", "windowfocus", "--sync", window)
        for name in names:
            self.display.run("xdotool", "key", "--delay", "30", name)

    # --- ending ----------------------------------------------------------------------

    def close(self):
        """Ends a run the test left going by SIGTERM, which must give 128 + SIGTERM (a run
        that ended by itself unseen must have ended with 0), then closes the terminal and
        removes the window's files, whatever the check found; later calls do nothing."""
        if self.closed:
            return
        self.closed = True
        try:
            if not self.status_checked:
                if self.process.poll() is None and not self.exited():
                    os.kill(self.pid(), signal.SIGTERM)
                    self.wait_for_exit(status=128 + signal.SIGTERM)
                else:
                    wait_until(self.exited, "framegrab's status in the closed terminal")
                    self.wait_for_exit()
        finally:
            stop_process(self.process)
            shutil.rmtree(self.work, ignore_errors=True)


def keep_screenshot(image, name):
    """Saves a screenshot for people to look at, only when FRAMEGRAB_SCREENSHOTS names a folder."""
    folder = os.environ.get("FRAMEGRAB_SCREENSHOTS")
    if folder:
        image.save(pathlib.Path(folder) / f"{name}.png")


def picture_box(image, threshold=24):
    """The bounding box (left, top, right, bottom) of what is lighter than the black
    background, or None."""
    mask = image.convert("L").point(lambda v: 255 if v > threshold else 0)
    return mask.getbbox()
