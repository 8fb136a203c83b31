"""The real binary in a real terminal: the main screen, keys, quitting, and the terminal
handed back on every way out."""
import os
import pathlib
import signal
import subprocess
import unittest

import launcher
from tmux_driver import Session, main_screen_shown, message_line, wait_until


class MainScreen(unittest.TestCase):
    def setUp(self):
        self.s = Session(self, "--timing=instant", "--preview=none")
        self.rows = self.s.wait_for(main_screen_shown, what="the main screen")

    def test_shows_every_line_and_leaves_the_cursor_after_the_prompt(self):
        rows = self.rows
        self.assertEqual(rows[1], "         Adresse de base 768 (DEC)")
        self.assertEqual(rows[2], "         Repertoire en cours : C:/capture/")
        self.assertEqual(rows[7], "         -(B)oucle (infinité d'images).")
        self.assertEqual(rows[9], "    ↔(A)cquisition et sauvegarde sur disque de n images (pas de visu).")
        self.assertEqual(self.s.cursor(), (13, 24))

    def test_keys_outside_the_table_change_nothing(self):
        before = self.s.screen()
        self.s.keys("Escape", "7", "Space", "Enter", "z", "Up")
        # Keys are taken in order: once the configuration screen has come and gone, the
        # keys before it have been read, and the only trace they may leave is none.
        self.s.reset_message_line()
        after = self.s.screen()
        self.assertEqual(after[:20] + after[21:], before[:20] + before[21:])
        self.assertEqual(message_line(after), "Menu principal.")

    def test_q_then_n_stays_and_redraws_the_main_screen(self):
        self.s.keys("q")
        self.s.wait_for_text("Désirez vous quitter le logiciel d'acquisition [y/n] ?")
        self.assertEqual(self.s.row(10), "           Désirez vous quitter le logiciel d'acquisition [y/n] ?")
        self.assertEqual(self.s.cursor(), (16, 24))
        self.s.keys("n")
        rows = self.s.wait_for(main_screen_shown)
        self.assertEqual(message_line(rows), "")

    def test_page_down_acts_as_q(self):
        self.s.keys("NPage")
        self.s.wait_for_text("Désirez vous quitter")


class Quitting(unittest.TestCase):
    def quit_with(self, answer):
        s = Session(self, "--preview=none")
        s.wait_for(main_screen_shown)
        s.keys("Q")
        s.wait_for_text("Désirez vous quitter")
        s.keys(answer)
        return s

    def test_anything_but_lower_case_n_quits_and_hands_the_terminal_back(self):
        for answer in ("y", "N", "Enter", "Escape"):
            with self.subTest(answer=answer):
                s = self.quit_with(answer)
                s.wait_for_exit()
                self.assertTrue(s.terminal_restored())


# Every signal whose default action ends the process, the faults among them.
ENDING_SIGNALS = [
    signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
    signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF,
    signal.SIGPWR, signal.SIGIO, signal.SIGSTKFLT, signal.SIGSYS, signal.SIGTRAP, signal.SIGRTMIN,
    signal.SIGRTMAX, signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
]


def in_system_call(pid, number):
    """Whether the process is blocked in the given system call (x86-64 numbers)."""
    try:
        return pathlib.Path(f"/proc/{pid}/syscall").read_text().split()[0] == str(number)
    except (OSError, IndexError):
        return False


class SignalsAndCrashes(unittest.TestCase):
    def test_terminal_is_handed_back_after_each_signal(self):
        for signo in ENDING_SIGNALS:
            with self.subTest(signal=signo.name):
                s = Session(self, "--preview=none")
                s.wait_for(main_screen_shown)
                pid = s.pid()
                self.assertIsNotNone(pid)
                os.kill(pid, signo)
                s.wait_for_exit(status=128 + signo)
                self.assertTrue(s.terminal_restored())
                s.close()

    def test_ctrl_c_and_ctrl_backslash_typed_at_the_keyboard_end_the_run(self):
        for key, signo in (("C-c", signal.SIGINT), ("C-\\", signal.SIGQUIT)):
            with self.subTest(key=key):
                s = Session(self, "--preview=none")
                s.wait_for(main_screen_shown)
                s.keys(key)
                s.wait_for_exit(status=128 + signo)
                self.assertTrue(s.terminal_restored())
                s.close()

    def test_a_stop_signal_ends_the_run_while_ctrl_s_holds_the_output(self):
        # Waiting for a key, the run stops the orderly way; with a screen to draw (the quit
        # prompt) it is stuck in a write that cannot finish, and must end all the same.
        for signo, keys in ((signal.SIGTERM, ()), (signal.SIGTERM, ("q",)), (signal.SIGHUP, ("q",)),
                            (signal.SIGQUIT, ("q",))):
            with self.subTest(signal=signo.name, keys=keys):
                s = Session(self, "--preview=none")
                s.wait_for(main_screen_shown)
                pid = s.pid()
                # The run turns the tty's flow control off; another program may turn it on
                # again, and then Ctrl-S holds the output.
                subprocess.run(["stty", "-F", s.pane_flag("pane_tty"), "ixon"], check=True)
                s.keys("C-s", *keys)
                if keys:
                    wait_until(lambda: in_system_call(pid, 1), "the quit prompt's write to block under Ctrl-S")
                os.kill(pid, signo)
                s.wait_for_exit(status=128 + signo)
                self.assertTrue(s.terminal_restored())
                s.close()


class FlowControl(unittest.TestCase):
    def test_ctrl_s_and_ctrl_q_are_ignored_keys_and_hold_nothing(self):
        s = Session(self, "--preview=none")
        before = s.wait_for(main_screen_shown)
        s.keys("C-s", "g")
        rows = s.wait_for(lambda r: message_line(r) == "Image figée  :  G = retour en mode normal.",
                          what="G's message with no Ctrl-Q after Ctrl-S")
        self.assertEqual(rows[:20], before[:20])
        s.keys("C-q", "g")
        s.wait_for(lambda r: message_line(r).startswith("Mode normal"), what="G's second message")
        s.keys("C-c")
        s.wait_for_exit(status=128 + signal.SIGINT)
        self.assertTrue(s.terminal_restored(), "the shell's flow control is back")

    def test_flow_control_is_given_back_after_q(self):
        s = Session(self, "--preview=none")
        s.wait_for(main_screen_shown)
        s.keys("q", "y")
        s.wait_for_exit()
        self.assertIn(" ixon", " " + subprocess.run(["stty", "-a", "-F", s.pane_flag("pane_tty")],
                                                    capture_output=True, text=True).stdout.replace("\n", " "))
        self.assertTrue(s.terminal_restored())


class Terminals(unittest.TestCase):
    def test_without_a_utf8_locale_the_glyphs_still_show(self):
        s = Session(self, "--preview=none", unset=("LC_ALL", "LC_CTYPE", "LANG"), env={"LANG": "C"})
        rows = s.wait_for(main_screen_shown, what="the main screen in the C locale")
        self.assertIn("►", rows[0])

    def test_a_small_terminal_shows_a_notice_until_it_is_enlarged(self):
        s = Session(self, "--preview=none", width=60, height=20)
        s.wait_for_text("80 x 24")
        s.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        s.wait_for(main_screen_shown, what="the main screen after enlarging")

    def test_without_a_terminal_it_says_so_and_exits_1(self):
        result = launcher.run(status=1, text=True)
        self.assertIn("terminal", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1)

    def test_an_unusable_term_says_so_and_exits_1(self):
        s = Session(self, "--preview=none", env={"TERM": "no-such-terminal"})
        s.wait_for_exit(status=1)
        self.assertIn("no-such-terminal", s.stderr())


class CommandLine(unittest.TestCase):
    def run_framegrab(self, *args, status=0):
        return launcher.run(*args, status=status, text=True)

    def test_help_and_version(self):
        help_run = self.run_framegrab("--help")
        for option in ("--card=", "--source=", "--timing=", "--drive=", "--preview="):
            self.assertIn(option, help_run.stdout)
        version = self.run_framegrab("--version")
        self.assertTrue(version.stdout.startswith("framegrab "))

    def test_an_error_wins_over_help_and_version_and_the_first_of_them_is_answered(self):
        help_text = self.run_framegrab("--help").stdout
        version_text = self.run_framegrab("--version").stdout
        for args, status, stdout in ((("--bogus", "--version"), 2, ""),
                                     (("--timing=bogus", "--help"), 2, ""),
                                     (("--help", "--bogus"), 2, ""),
                                     (("-hV",), 0, help_text),
                                     (("-Vh",), 0, version_text),
                                     (("--version", "--help"), 0, version_text)):
            with self.subTest(args=args):
                result = self.run_framegrab(*args, status=status)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.stderr.count("\n"), 1 if status else 0)

    def test_help_or_version_that_cannot_be_written_fails_with_a_message(self):
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "w") as full:
                result = launcher.run(option, status=1, stdout=full, text=True)
                self.assertEqual(result.stderr, "framegrab: write error: No space left on device\n")

    def test_unknown_option_is_one_line_on_stderr_and_status_2(self):
        result = self.run_framegrab("--frobnicate", status=2)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn("--frobnicate", result.stderr)


if __name__ == "__main__":
    unittest.main()
