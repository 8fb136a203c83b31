"""Starts the framegrab binary for the tests and judges how each run ended: with the exit
status its test expects (0 unless the test says otherwise) and with no sanitizer report on
its stderr, since a sanitizer's own exit status could pass for an expected failure.

The tmux and X terminal drivers build their command lines here and end their sessions
through check_end; a test that runs the binary itself calls run() or start().
"""
import os
import re
import signal
import subprocess

FRAMEGRAB = os.environ.get("FRAMEGRAB", "framegrab")

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print when they find
# something (UBSan's line is "file:line:column: runtime error: ...").
_SANITIZER_REPORT = re.compile(r"ERROR: (?:Address|Leak|UndefinedBehavior|Memory|Thread)Sanitizer|"
                               r"LeakSanitizer has encountered|SUMMARY: \w+Sanitizer|: runtime error: ")


def command(*args, runner=(), binary=None):
    """The argv of a run: `runner` (a program framegrab runs under), the binary, `args`."""
    return [str(a) for a in (*runner, binary or FRAMEGRAB, *args)]


def _text(stderr):
    if stderr is None:
        return ""
    return stderr.decode(errors="replace") if isinstance(stderr, bytes) else stderr


def describe(status):
    """A status as the shell shows it (128 + n for signal n), or as Popen gives it (-n)."""
    if status is not None and status < 0:
        return f"{status} (killed by {signal.Signals(-status).name})"
    if status is not None and 128 < status < 128 + 65:
        try:
            return f"{status} ({signal.Signals(status - 128).name}?)"
        except ValueError:
            pass
    return str(status)


def sanitizer_report(stderr):
    """The sanitizer report in `stderr` (str or bytes), or None."""
    text = _text(stderr)
    return text if _SANITIZER_REPORT.search(text) else None


def check_end(what, status, expected, stderr):
    """Fails the test unless the run `what` ended with `expected` and a clean stderr."""
    text = _text(stderr)
    if sanitizer_report(text):
        raise AssertionError(f"{what}: a sanitizer report on stderr (exit status {describe(status)}):\n{text}")
    if status != expected:
        raise AssertionError(f"{what}: exit status {describe(status)}, expected {describe(expected)}; "
                             f"stderr:\n{text}")


def run(*args, status=0, runner=(), binary=None, timeout=120, **kwargs):
    """subprocess.run of framegrab with `args`, checked as check_end does. Standard output and
    error are captured unless the caller routes them elsewhere (a stderr routed elsewhere is
    the caller's to check); stdin is /dev/null unless given. Returns the CompletedProcess."""
    argv = command(*args, runner=runner, binary=binary)
    kwargs.pop("capture_output", None)
    if "input" not in kwargs:
        kwargs.setdefault("stdin", subprocess.DEVNULL)
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    try:
        done = subprocess.run(argv, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as expired:
        raise AssertionError(f"{argv} did not end within {timeout} s; stderr so far:\n{_text(expired.stderr)}") \
            from None
    check_end(str(argv), done.returncode, status, done.stderr)
    return done


class Run(subprocess.Popen):
    """framegrab started for `test`, as Popen starts it (stdin /dev/null and stderr a pipe
    unless given; stderr given as a file is read back from it). finish() checks how it
    ended; a run the test never finished is killed when the test ends, and fails it."""

    def __init__(self, test, *args, runner=(), binary=None, **kwargs):
        self.argv = command(*args, runner=runner, binary=binary)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.PIPE)
        self._stderr_path = getattr(kwargs["stderr"], "name", None)
        super().__init__(self.argv, **kwargs)
        self.finished = False
        test.addCleanup(self._at_test_end)

    def finish(self, status=0, timeout=60, input=None):
        """Waits for the end (feeding `input`), checks it; returns (stdout, stderr) as
        communicate() does."""
        self.finished = True
        try:
            out, err = self.communicate(input, timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            _, err = self.communicate()
            raise AssertionError(f"{self.argv} did not end within {timeout} s; stderr:\n{_text(err)}") from None
        if err is None and isinstance(self._stderr_path, str) and os.path.isfile(self._stderr_path):
            with open(self._stderr_path, "rb") as written:
                err = written.read()
        check_end(str(self.argv), self.returncode, status, err)
        return out, err

    def _at_test_end(self):
        if self.finished:
            return
        if self.poll() is None:
            self.kill()
            self.communicate()
            raise AssertionError(f"{self.argv} was still running when its test ended: killed, its end unchecked")
        self.finish()
