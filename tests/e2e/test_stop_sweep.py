"""Every signal that ends the program, in every state a run may be in when it comes (idle at
the main screen, B with Ctrl-S holding the output, a series), many times over: each run
must end by that signal with the terminal handed back whole, once: the main screen, the
cursor shown, the shell's own mode (cooked, echo, ixon) and the shell's title.

FRAMEGRAB_SWEEP_ROUNDS sets how many times the whole sweep runs (5 unless told)."""
import os
import shutil
import signal
import subprocess
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from test_spine import ENDING_SIGNALS, in_system_call
from tmux_driver import Session, main_screen_shown, temp_dir

ROUNDS = int(os.environ.get("FRAMEGRAB_SWEEP_ROUNDS", "5"))
WORKERS = 6
# A wide pane makes a frame of B large, so that one write of it is under way when Ctrl-S holds
# the output and still under way when the output starts again.
WIDTH = 250
SHELL_TITLE = "titre-du-shell"
# The shell names its title before framegrab starts; at 80 x 25 framegrab takes it over for
# its status and must give it back.
TITLED = ("sh", "-c", f'printf "\\033]2;{SHELL_TITLE}\\007"; exec "$0" "$@"')
WRITE = 1  # x86-64 system call number

_sessions = threading.Lock()  # the driver's clean-up bookkeeping is not for threads


def idle(s, pid, root):
    pass


def b_held_by_ctrl_s(s, pid, root):
    s.keys("B")
    s.wait_for(lambda rows: not main_screen_shown(rows), what="B's picture")
    # The run turns the tty's flow control off; another program may turn it on again, and
    # then Ctrl-S holds the output.
    subprocess.run(["stty", "-F", s.pane_flag("pane_tty"), "ixon"], check=True)
    s.keys("C-s")
    # Held for good: the main thread is blocked writing a frame.
    deadline = time.monotonic() + 20
    while not in_system_call(pid, WRITE):
        if time.monotonic() > deadline:
            raise AssertionError("B's frame write never blocked under Ctrl-S")
        time.sleep(0.02)


def series(s, pid, root):
    s.keys("A")
    s.wait_for_text("Entrer le nombre")
    s.type("999")
    s.keys("Enter")
    s.wait_for_text("Entrer les 3 premieres")
    s.type("swp")
    s.keys("Enter")
    s.wait_for_text("[y/n]?")
    s.keys("y")
    deadline = time.monotonic() + 20
    while not any((root / "capture").iterdir()):
        if time.monotonic() > deadline:
            raise AssertionError("the series saved nothing")
        time.sleep(0.02)


STATES = {"idle": idle, "B with Ctrl-S": b_held_by_ctrl_s, "series": series}


def one_run(state, signo):
    """None when the run ended as it must, else what went wrong."""
    with _sessions:
        root = temp_dir(prefix="framegrab-sweep-")
        (root / "capture").mkdir()
        s = Session(None, "--preview=blocks", f"--drive=C:{root}", runner=TITLED, width=WIDTH,
                    env={"COLORTERM": "truecolor"})
    try:
        s.wait_for(main_screen_shown, timeout=30, what="the main screen")
        pid = s.pid()
        STATES[state](s, pid, root)
        os.kill(pid, signo)
        s.wait_for_exit(timeout=30, status=128 + signo)
        wrong = []
        before = (s.work / "stty-before").read_text()
        after = (s.work / "stty-after").read_text()
        if before != after:
            wrong.append(f"tty mode {after.strip()} instead of {before.strip()}")
        if s.pane_flag("alternate_on") != "0":
            wrong.append("left on the alternate screen")
        if s.pane_flag("cursor_flag") != "1":
            wrong.append("cursor hidden")
        if s.pane_flag("pane_title") != SHELL_TITLE:
            wrong.append(f"title {s.pane_flag('pane_title')!r}")
        hidden = [p.name for p in (root / "capture").iterdir() if p.name.startswith(".")]
        if hidden and signo not in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                                    signal.SIGTRAP, signal.SIGSYS):
            wrong.append(f"left {hidden}")
        return "; ".join(wrong) or None
    except AssertionError as error:
        return str(error).splitlines()[0]
    finally:
        s.close()
        shutil.rmtree(root, ignore_errors=True)  # 360 runs and more: not left for the end


class StopSweep(unittest.TestCase):
    def test_every_ending_signal_in_every_state_hands_the_terminal_back(self):
        runs = [(state, signo) for _ in range(ROUNDS) for state in STATES for signo in ENDING_SIGNALS]
        with ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda run: one_run(*run), runs))
        failures = [f"{state}, {signo.name}: {wrong}" for (state, signo), wrong in zip(runs, results) if wrong]
        print(f"\n{len(runs)} runs: {ROUNDS} rounds of {len(ENDING_SIGNALS)} signals in {len(STATES)} states; "
              f"{len(runs) - len(failures)} handed the terminal back whole", flush=True)
        self.assertEqual(failures, [], f"{len(failures)} of {len(runs)} runs")


if __name__ == "__main__":
    unittest.main()
