"""PC keys through the real binary in tmux: the keypad, Alt and the modified function keys
give what a PC gives, and sequences without a PC key never reach the program as letters."""
import unittest

from tmux_driver import Session, main_screen_shown, message_line

QUIT_PROMPT = "Désirez vous quitter"
COUNT_PROMPT = "Entrer le nombre d'images a enregistrer"
PREFIX_PROMPT = "Entrer les 3 premieres lettres"


def send_bytes(session, data):
    """Bytes exactly as a terminal would send them, past tmux's own key handling."""
    session.tmux("send-keys", "-t", "main", "-H", *[f"{b:02x}" for b in data])


class Keys(unittest.TestCase):
    def setUp(self):
        self.s = Session(self, "--preview=none", "--timing=instant")
        self.s.wait_for(main_screen_shown)

    def assert_count_typed(self, count):
        """After the count prompt: the prefix, then the confirmation names the count."""
        self.s.wait_for_text(PREFIX_PROMPT)
        self.s.type("abc")
        self.s.keys("Enter")
        self.s.wait_for_text(f"Enregistrement de {count} images dans")

    def assert_main_screen_ignored_them(self):
        """Q then n: had a key before opened a prompt, q would have gone to that prompt."""
        self.s.keys("q")
        self.s.wait_for_text(QUIT_PROMPT)
        self.s.keys("n")
        rows = self.s.wait_for(main_screen_shown)
        self.assertEqual(message_line(rows), "")

    def test_application_keypad_keys_are_digits_at_the_main_screen(self):
        # KP1 was q (quit prompt), KP5 was u (prefix prompt), KP Enter and KP- were M.
        for name, sequence in (("KP1", b"\x1bOq"), ("KP5", b"\x1bOu"), ("KP Enter", b"\x1bOM"), ("KP-", b"\x1bOm")):
            with self.subTest(key=name):
                send_bytes(self.s, sequence)
                self.assert_main_screen_ignored_them()

    def test_keypad_digits_and_enter_at_a_prompt(self):
        self.s.keys("A")
        self.s.wait_for_text(COUNT_PROMPT)
        send_bytes(self.s, b"\x1bOs\x1bOM")  # KP3, KP Enter
        self.assert_count_typed(3)

    def test_tmux_keypad_keys_at_a_prompt(self):
        self.s.keys("A")
        self.s.wait_for_text(COUNT_PROMPT)
        self.s.keys("KP2", "KP0", "KPEnter")
        self.assert_count_typed(20)

    def test_alt_letters_are_not_the_letters(self):
        for key in ("M-a", "M-q", "M-u", "M-m", "M-c"):
            with self.subTest(key=key):
                self.s.keys(key)
                self.assert_main_screen_ignored_them()

    def test_shift_f2_is_u_as_on_a_pc(self):
        self.s.keys("S-F2")
        self.s.wait_for_text(PREFIX_PROMPT)

    def test_shift_f2_in_xterms_form_is_u(self):
        send_bytes(self.s, b"\x1b[1;2Q")
        self.s.wait_for_text(PREFIX_PROMPT)

    def test_sequences_without_a_pc_key_are_swallowed_whole(self):
        for name, sequence in (("F13", b"\x1b[25~"), ("Ctrl-F13", b"\x1b[25;5~"), ("a device answer", b"\x1b[?62;4c"),
                               ("focus", b"\x1b[I"), ("unknown SS3", b"\x1bOz"), ("paste start", b"\x1b[200~")):
            with self.subTest(key=name):
                send_bytes(self.s, sequence)
                self.assert_main_screen_ignored_them()

    def test_a_late_device_answer_at_a_prompt_types_nothing(self):
        self.s.keys("A")
        self.s.wait_for_text(COUNT_PROMPT)
        send_bytes(self.s, b"\x1b[?62;4;22c")
        self.s.type("4")
        self.s.keys("Enter")
        self.assert_count_typed(4)


class KeysTypedAtStartUp(unittest.TestCase):
    def test_keys_typed_while_the_terminal_is_asked_are_kept_in_order(self):
        # The picture form is found by asking the terminal; what is typed meanwhile stays.
        s = Session(self, "--timing=instant")
        s.type("A2")
        s.keys("Enter")
        s.wait_for_text(PREFIX_PROMPT)
        s.type("abc")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de 2 images dans")


if __name__ == "__main__":
    unittest.main()
