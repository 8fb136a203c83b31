"""The real binary in a real terminal: the main screen, keys, quitting, and the terminal
handed back on every way out."""
import os
import signal
import subprocess
import time
import unittest

from tmux_driver import FRAMEGRAB, Session, main_screen_shown, message_line


class MainScreen(unittest.TestCase):
    def setUp(self):
        self.s = Session("--timing=instant", "--preview=none")
        self.addCleanup(self.s.close)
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
        time.sleep(0.3)
        self.assertEqual(self.s.screen(), before)
        self.assertEqual(self.s.cursor(), (13, 24))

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
        s = Session("--preview=none")
        self.addCleanup(s.close)
        s.wait_for(main_screen_shown)
        s.keys("Q")
        s.wait_for_text("Désirez vous quitter")
        s.keys(answer)
        return s

    def test_anything_but_lower_case_n_quits_and_hands_the_terminal_back(self):
        for answer in ("y", "N", "Enter", "Escape"):
            with self.subTest(answer=answer):
                s = self.quit_with(answer)
                self.assertEqual(s.wait_for_exit(), 0)
                self.assertTrue(s.terminal_restored())


class SignalsAndCrashes(unittest.TestCase):
    def test_terminal_is_handed_back_after_each_signal(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=signo.name):
                s = Session("--preview=none")
                self.addCleanup(s.close)
                s.wait_for(main_screen_shown)
                pid = s.pid()
                self.assertIsNotNone(pid)
                os.kill(pid, signo)
                status = s.wait_for_exit()
                self.assertEqual(status, 128 + signo, s.stderr())
                self.assertTrue(s.terminal_restored())

    def test_ctrl_c_typed_at_the_keyboard_ends_the_run(self):
        s = Session("--preview=none")
        self.addCleanup(s.close)
        s.wait_for(main_screen_shown)
        s.keys("C-c")
        self.assertEqual(s.wait_for_exit(), 128 + signal.SIGINT)
        self.assertTrue(s.terminal_restored())


class Terminals(unittest.TestCase):
    def test_without_a_utf8_locale_the_glyphs_still_show(self):
        s = Session("--preview=none", unset=("LC_ALL", "LC_CTYPE", "LANG"), env={"LANG": "C"})
        self.addCleanup(s.close)
        rows = s.wait_for(main_screen_shown, what="the main screen in the C locale")
        self.assertIn("►", rows[0])

    def test_a_small_terminal_shows_a_notice_until_it_is_enlarged(self):
        s = Session("--preview=none", width=60, height=20)
        self.addCleanup(s.close)
        s.wait_for_text("80 x 24")
        s.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        s.wait_for(main_screen_shown, what="the main screen after enlarging")

    def test_without_a_terminal_it_says_so_and_exits_1(self):
        result = subprocess.run([FRAMEGRAB], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("terminal", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1)

    def test_an_unusable_term_says_so_and_exits_1(self):
        s = Session("--preview=none", env={"TERM": "no-such-terminal"})
        self.addCleanup(s.close)
        self.assertEqual(s.wait_for_exit(), 1)
        self.assertIn("no-such-terminal", s.stderr())


class CommandLine(unittest.TestCase):
    def run_framegrab(self, *args):
        return subprocess.run([FRAMEGRAB, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)

    def test_help_and_version(self):
        help_run = self.run_framegrab("--help")
        self.assertEqual(help_run.returncode, 0)
        for option in ("--card=", "--source=", "--timing=", "--drive=", "--preview="):
            self.assertIn(option, help_run.stdout)
        version = self.run_framegrab("--version")
        self.assertEqual(version.returncode, 0)
        self.assertTrue(version.stdout.startswith("framegrab "))

    def test_unknown_option_is_one_line_on_stderr_and_status_2(self):
        result = self.run_framegrab("--frobnicate")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn("--frobnicate", result.stderr)


if __name__ == "__main__":
    unittest.main()
