"""The caption through the real binary in tmux: on the row below the 80 x 25 screen at
80 x 30 without touching the screen above it, and in the title at exactly 80 x 25."""
import re
import time
import unittest

from tmux_driver import Session, main_screen_shown, wait_until

# Where there is room (the title), the series' last file follows.
PROGRESS = re.compile(r"^carte simulée en 0x300, PAL 25 images/s · image (\d+) / 999, reste (\d+ s|\d+ min \d\d s)"
                      r"( · dernier fichier : .*/capture/abc\d{3}\.pcx)?$")


class CaptionLine(unittest.TestCase):
    def start(self, height, preview="none"):
        s = Session(self, f"--preview={preview}", "--drive=C:.", height=height)
        (s.work / "capture").mkdir()
        s.wait_for(main_screen_shown)
        return s

    def start_series(self, s):
        s.keys("a")
        s.wait_for_text("Entrer le nombre")
        s.type("999")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("abc")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")

    @staticmethod
    def pane(s):
        """Every row of the pane with its attributes, and the cursor."""
        rows = s.tmux("capture-pane", "-p", "-e", "-t", "main").stdout.split("\n")[:-1]  # each row ends in one
        return rows, s.cursor()

    @staticmethod
    def caption_row(s):
        return s.tmux("capture-pane", "-p", "-t", "main").stdout.split("\n")[25].rstrip()

    def wait_for_progress(self, s, at_least):
        deadline = time.monotonic() + 30
        while True:
            match = PROGRESS.match(self.caption_row(s))
            if match and int(match.group(1)) >= at_least:
                return int(match.group(1))
            if time.monotonic() > deadline:
                raise AssertionError(f"no progress from image {at_least} on; caption row was {self.caption_row(s)!r}")
            time.sleep(0.05)

    def test_a_series_shows_its_progress_below_the_screen_which_stays_as_at_80_by_25(self):
        tall = self.start(30)
        small = self.start(25)
        self.assertEqual(self.caption_row(tall), "carte simulée en 0x300, PAL 25 images/s")
        self.start_series(tall)
        self.start_series(small)
        first = self.wait_for_progress(tall, 1)
        self.wait_for_progress(tall, first + 1)  # it follows the series
        wait_until(lambda: "image" in small.pane_flag("pane_title"), "the 80 x 25 series to start", 30)
        small_rows, small_cursor = self.pane(small)
        tall_rows, tall_cursor = self.pane(tall)
        self.assertEqual(len(small_rows), 25)
        self.assertEqual(tall_rows[:25], small_rows)
        self.assertEqual(tall_cursor, small_cursor)
        self.assertTrue(all(row == "" for row in tall_rows[26:]), tall_rows[26:])

    def test_during_a_series_the_last_file_is_the_series_own(self):
        s = Session(self, "--preview=none", "--drive=C:.", width=200, height=30)
        (s.work / "capture").mkdir()
        s.wait_for(main_screen_shown)
        self.start_series(s)
        own = re.compile(r" · image (\d+) / 999, reste [^·]+ · dernier fichier : (.*)$")
        deadline = time.monotonic() + 30
        while True:
            found = own.search(self.caption_row(s))
            if found and int(found.group(1)) >= 2:
                break
            self.assertLess(time.monotonic(), deadline, f"the caption row stayed {self.caption_row(s)!r}")
            time.sleep(0.05)
        self.assertEqual(found.group(2), str(s.work.resolve() / "capture" / f"abc{int(found.group(1)):03d}.pcx"))

    def test_b_shows_its_frame_rate_below_the_picture(self):
        s = self.start(30, preview="blocks")
        s.keys("b")
        rate = re.compile(r"^carte simulée en 0x300, PAL 25 images/s · \d+,\d images/s$")
        deadline = time.monotonic() + 30
        while not rate.match(self.caption_row(s)):
            self.assertLess(time.monotonic(), deadline, f"the caption row stayed {self.caption_row(s)!r}")
            time.sleep(0.05)
        s.keys("x")
        s.wait_for(main_screen_shown)
        while self.caption_row(s) != "carte simulée en 0x300, PAL 25 images/s":
            self.assertLess(time.monotonic(), deadline, f"the caption row stayed {self.caption_row(s)!r}")
            time.sleep(0.05)

    def test_at_80_by_25_the_caption_goes_to_the_title(self):
        s = self.start(25)
        deadline = time.monotonic() + 30
        while s.pane_flag("pane_title") != "carte simulée en 0x300, PAL 25 images/s":
            self.assertLess(time.monotonic(), deadline, f"the title stayed {s.pane_flag('pane_title')!r}")
            time.sleep(0.05)
        self.start_series(s)
        while not PROGRESS.match(s.pane_flag("pane_title")):
            self.assertLess(time.monotonic(), deadline, f"the title stayed {s.pane_flag('pane_title')!r}")
            time.sleep(0.05)
        self.assertTrue(main_screen_shown(s.screen()))


if __name__ == "__main__":
    unittest.main()
