"""G against the simulated card, an absent card, and the real card on a machine without
port access."""
import unittest

import launcher
from tmux_driver import Session, main_screen_shown, message_line

FREEZE = "Image figée  :  G = retour en mode normal."
NO_ANSWER = "Pas de réponse de la carte au port 769 : vérifier l'adresse de base."


class FreezeToggle(unittest.TestCase):
    def start(self, *args):
        s = Session(self, "--preview=none", *args)
        s.wait_for(main_screen_shown)
        return s

    def test_g_twice_freezes_then_releases(self):
        s = self.start()
        s.keys("g")
        rows = s.wait_for(lambda r: message_line(r) == FREEZE, what="the freeze message")
        self.assertEqual(rows[21], "", "the message runs on into row 22 only with its blanks")
        s.keys("G")
        s.wait_for(lambda r: message_line(r) == "Mode normal", what="Mode normal")

    def test_g_after_a_read_out_while_frozen_takes_the_normal_branch(self):
        s = self.start()
        s.keys("g")
        s.wait_for(lambda r: message_line(r) == FREEZE)
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r), what="the preview")
        s.keys("x")
        s.wait_for(lambda r: message_line(r) == "Visualisation terminée.")
        s.keys("g")  # the read-out left the card live while gel still says frozen
        s.wait_for(lambda r: message_line(r) == "Mode normal", what="Mode normal")

    def test_home_acts_as_g(self):
        s = self.start()
        s.keys("Home")
        s.wait_for(lambda r: message_line(r) == FREEZE)

    def test_no_card_at_the_base_address_is_reported_within_the_bound(self):
        s = self.start("--card=sim:800")
        s.keys("g")
        s.wait_for(lambda r: message_line(r) == NO_ANSWER, timeout=20, what="the no-answer message")
        s.reset_message_line()
        s.keys("g")  # gel was left as it was: G tries to freeze again
        s.wait_for(lambda r: message_line(r) == NO_ANSWER, timeout=20)
        s.keys("q", "y")
        s.wait_for_exit()


class RealCard(unittest.TestCase):
    def test_without_port_access_it_says_why_and_exits_1(self):
        result = launcher.run("--card=isa", status=1, text=True)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn("0x300-0x31F", result.stderr)
        self.assertIn("CAP_SYS_RAWIO", result.stderr.upper())

    def test_the_error_comes_before_the_screen_is_taken(self):
        s = Session(self, "--card=isa")
        s.wait_for_exit(status=1)
        self.assertIn("0x300-0x31F", s.stderr())
        self.assertEqual(s.pane_flag("alternate_on"), "0")


class Sources(unittest.TestCase):
    def test_an_unreadable_source_is_reported_before_the_screen_is_taken(self):
        result = launcher.run("--source=/no/such/picture.pgm", status=1, text=True)
        self.assertIn("/no/such/picture.pgm", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1)


if __name__ == "__main__":
    unittest.main()
