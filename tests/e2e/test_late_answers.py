"""The terminal's late answers sent to the main screen of the real binary: each string and
control sequence is swallowed whole, in 7-bit and 8-bit form, and no command runs."""
import unittest

from test_keys import send_bytes
from tmux_driver import Session, main_screen_shown, message_line

FROZEN = "Image figée"
NORMAL = "Mode normal"

# What each ran before: B, B, M, G, A's prompt, M, C, C; the long one ran B too.
LATE_ANSWERS = (
    ("OSC 11 ended by ST", b"\x1b]11;rgb:bbbb/bbbb/bbbb\x1b\\"),
    ("OSC 11 ended by BEL", b"\x1b]11;rgb:bbbb/bbbb/bbbb\x07"),
    ("DCS settings answer", b"\x1bP1$r0m\x1b\\"),
    ("kitty graphics answer", b"\x1b_Gi=1;OK\x1b\\"),
    ("XTVERSION answer", b"\x1bP>|tmux 3.3a\x1b\\"),
    ("CSI with 200 parameters", b"\x1b[" + b";".join(b"1" for _ in range(200)) + b"m"),
    ("8-bit CSI", b"\x9b65c"),
    ("8-bit CSI in UTF-8", b"\xc2\x9b65c"),
    ("OSC longer than kept", b"\x1b]11;" + b"b" * 6000 + b"\x1b\\"),
)


class LateAnswers(unittest.TestCase):
    def setUp(self):
        self.s = Session(self, "--preview=none", "--timing=instant")
        self.s.wait_for(main_screen_shown)

    def test_late_answers_run_no_command(self):
        for name, answer in LATE_ANSWERS:
            with self.subTest(answer=name):
                for start in range(0, len(answer), 1000):  # tmux takes a command so long
                    send_bytes(self.s, answer[start:start + 1000])
                # G freezes the picture and G again lets it go, each saying so on the status
                # line: had the answer started a loop or a prompt, the first G would have gone
                # to it; had it frozen the picture, the first G would let it go.
                self.s.keys("g")
                self.s.wait_for(lambda rows: message_line(rows).startswith(FROZEN), what=FROZEN)
                self.s.keys("g")
                self.s.wait_for(lambda rows: message_line(rows).strip() == NORMAL, what=NORMAL)


if __name__ == "__main__":
    unittest.main()
