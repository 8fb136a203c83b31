"""Terminal sizes and types through the real binary in tmux: 80 x 24 through a viewport,
a notice below that which fits and says how to leave, keys typed blind thrown away, and
terminal types that cannot be driven refused at start."""
import signal
import unittest

from tmux_driver import MAIN_SCREEN, Session, main_screen_shown, wait_until


def notice_rows(rows):
    return [r for r in rows if r]


class Sizes(unittest.TestCase):
    def test_80_by_24_shows_rows_1_to_24_with_the_prompt(self):
        s = Session(self, "--preview=none", width=80, height=24)
        rows = s.wait_for(lambda r: all(r[y - 1].startswith(t) for y, t in MAIN_SCREEN.items()),
                          what="the main screen in 24 rows")
        self.assertEqual(rows[24], "")
        self.assertEqual(s.cursor(), (13, 24))

    def test_the_notice_fits_the_width_and_names_ctrl_c(self):
        for width, height in ((60, 20), (30, 10), (79, 24), (80, 23)):
            with self.subTest(size=f"{width}x{height}"):
                s = Session(self, "--preview=none", width=width, height=height)
                rows = s.wait_for(lambda r: "Ctrl-C" in " ".join(r), what="the notice")
                text = " ".join(notice_rows(rows))
                self.assertIn(f"{width} x {height}", text)
                self.assertIn("80 x 24", text)
                self.assertTrue(all(len(r) <= width for r in rows), rows)

    def test_ctrl_c_leaves_from_the_notice(self):
        s = Session(self, "--preview=none", width=40, height=10)
        s.wait_for(lambda r: "Ctrl-C" in " ".join(r), what="the notice")
        s.keys("C-c")
        s.wait_for_exit(status=128 + signal.SIGINT)
        self.assertTrue(s.terminal_restored())

    def test_keys_typed_while_the_notice_is_up_are_thrown_away(self):
        s = Session(self, "--preview=none", width=60, height=20)
        s.wait_for(lambda r: "Ctrl-C" in " ".join(r), what="the notice")
        s.keys("q", "y")  # typed blind: they used to quit the moment the window grew
        s.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        s.wait_for(main_screen_shown, what="the main screen after enlarging")
        # Still running: the next q asks, as it would have without the blind keys.
        s.keys("q")
        s.wait_for_text("Désirez vous quitter")
        s.keys("n")
        s.wait_for(main_screen_shown)
        self.assertFalse((s.work / "status").exists())

    def test_the_notice_stays_over_a_running_preview(self):
        s = Session(self, "--preview=blocks", "--timing=instant")
        s.wait_for(main_screen_shown)
        s.keys("b")
        s.wait_for(lambda r: sum("▀" in row or "▄" in row for row in r) > 10, what="the preview")
        s.tmux("resize-window", "-t", "main", "-x", "60", "-y", "20")
        s.wait_for(lambda r: "Ctrl-C" in " ".join(r), what="the notice")
        # B goes on drawing behind the notice; a wipe of the picture once took it away
        # again at the next frame. Each new rate in the title stands for a tenth of a
        # second of frames drawn: the notice must outlast several.
        rates = set()

        def drawn_on_behind_the_notice():
            self.assertIn("Ctrl-C", " ".join(s.screen()), "the notice went")
            title = s.pane_flag("pane_title")
            if title.endswith(" images/s"):
                rates.add(title)
            return len(rates) >= 5
        wait_until(drawn_on_behind_the_notice, "B's frames behind the notice")


class BlockColours(unittest.TestCase):
    def picture_cells(self, *, env, unset=()):
        """The preview in blocks as tmux holds it, with each cell's colours as SGR codes."""
        s = Session(self, "--preview=blocks", env=env, unset=unset)
        s.wait_for(main_screen_shown)
        s.keys("m")
        s.wait_for(lambda r: sum("▀" in row or "▄" in row for row in r) > 10, what="the picture in blocks")
        return s.tmux("capture-pane", "-p", "-e", "-t", "main").stdout

    def test_the_colour_codes_follow_the_terminal(self):
        # 24-bit codes went to every terminal, the Linux console and vt100 included.
        direct = ("38;2;", "48;2;")
        indexed = ("38;5;", "48;5;")
        cells = self.picture_cells(env={"TERM": "linux"}, unset=("COLORTERM",))
        self.assertFalse(any(code in cells for code in direct + indexed), "more colours than the console has")
        cells = self.picture_cells(env={"TERM": "screen-256color"}, unset=("COLORTERM",))
        self.assertFalse(any(code in cells for code in direct))
        self.assertTrue(any(code in cells for code in indexed))
        cells = self.picture_cells(env={"TERM": "screen-256color", "COLORTERM": "truecolor"})
        self.assertTrue(any(code in cells for code in direct))


class TerminalTypes(unittest.TestCase):
    def test_terminals_without_ansi_cursor_addressing_are_refused_like_an_unknown_one(self):
        unknown = Session(self, "--preview=none", env={"TERM": "no-such-terminal"})
        refused_status = 1
        unknown.wait_for_exit(status=refused_status)
        for term, reason in (("dumb", "cannot move the cursor"), ("vt52", "is not an ANSI terminal")):
            with self.subTest(term=term):
                s = Session(self, "--preview=none", env={"TERM": term})
                s.wait_for_exit(status=refused_status)
                self.assertEqual(s.stderr(), f"framegrab: no usable terminal: terminal type '{term}' {reason}\n")
                self.assertTrue(s.terminal_restored())


if __name__ == "__main__":
    unittest.main()
