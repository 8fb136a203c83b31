"""Faults through the real binary: a card that dies, a series stopped by SIGTERM, and
operator texts that look like formats. Each checks that nothing was lost."""
import os
import signal
import unittest

from PIL import Image

from tmux_driver import Session, temp_dir, main_screen_shown, message_line, wait_until

PICTURE = bytes((x * 5 + y * 3) & 0xFF for y in range(256) for x in range(512))


def message(rows):
    """The message line with its run-on into row 22."""
    return (rows[20][11:].ljust(69) + rows[21]).rstrip()


class Workspace:
    def __init__(self, test):
        self.root = temp_dir(test, "framegrab-faults-")
        (self.root / "capture").mkdir()
        self.source = self.root / "source.pgm"
        self.source.write_bytes(b"P5\n512 256\n255\n" + PICTURE)

    def files(self):
        return sorted(p.name for p in (self.root / "capture").iterdir())


class DyingCard(unittest.TestCase):
    def start(self, *args):
        self.w = Workspace(self)
        s = Session(self, "--preview=none", "--timing=instant", f"--source={self.w.source}",
                    f"--drive=C:{self.w.root}", *args)
        s.wait_for(main_screen_shown)
        return s

    def test_a_series_keeps_the_images_saved_before_the_card_died(self):
        s = self.start("--card=sim:768,fail-after=5")
        (self.w.root / "capture" / "abc006.pcx").write_bytes(b"earlier picture")
        s.keys("A")
        s.wait_for_text("Entrer le nombre")
        s.type("8")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres")
        s.type("abc")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")
        rows = s.wait_for(lambda r: "enregistrées" in message(r), timeout=10)
        self.assertEqual(message(rows), "Pas de réponse de la carte au port 769 ; 5 images enregistrées.")
        self.assertEqual(self.w.files(), [f"abc00{n}.pcx" for n in range(1, 7)])
        for n in range(1, 6):
            with Image.open(self.w.root / "capture" / f"abc00{n}.pcx") as im:
                self.assertEqual(im.tobytes(), PICTURE)
        self.assertEqual((self.w.root / "capture" / "abc006.pcx").read_bytes(), b"earlier picture")

    def test_m_and_b_come_back_to_the_main_screen_with_the_cards_message(self):
        s = self.start("--card=sim:768,fail-after=0")  # dead from its first normal-mode command
        for key in ("m", "b", "g"):
            with self.subTest(key=key):
                s.reset_message_line()  # to tell this message from the last
                s.keys(key)
                s.wait_for(lambda r: main_screen_shown(r) and message_line(r).startswith(
                    "Pas de réponse de la carte au port 769"), timeout=20)
        s.keys("q", "y")
        s.wait_for_exit()  # nothing hangs


class StoppedSeries(unittest.TestCase):
    def test_sigterm_during_a_series_leaves_only_complete_files(self):
        w = Workspace(self)
        # At PAL's 25 frames/s the 999 take 40 s: the signal lands mid-series however loaded the
        # machine (at instant timing the series could end between the count and the kill).
        s = Session(self, "--preview=none", "--timing=pal", f"--source={w.source}", f"--drive=C:{w.root}")
        s.wait_for(main_screen_shown)
        s.keys("A")
        s.wait_for_text("Entrer le nombre")
        s.type("999")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres")
        s.type("big")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")
        wait_until(lambda: len(w.files()) >= 20, "the series to be well under way", timeout=60)
        os.kill(s.pid(), signal.SIGTERM)
        s.wait_for_exit(status=128 + signal.SIGTERM)
        self.assertTrue(s.terminal_restored())
        names = w.files()
        self.assertGreater(len(names), 0)
        self.assertLess(len(names), 999, "the series was stopped")
        self.assertFalse([n for n in names if n.startswith(".")], "no temporary file is left")
        self.assertEqual(names, [f"big{n:03d}.pcx" for n in range(1, len(names) + 1)])
        for name in names:
            with Image.open(w.root / "capture" / name) as im:
                self.assertEqual(im.tobytes(), PICTURE, name)


class OperatorTexts(unittest.TestCase):
    def test_formats_are_shown_and_used_literally_and_backslashes_separate(self):
        w = Workspace(self)
        (w.root / "%s%n%d").mkdir()
        s = Session(self, "--preview=none", cwd=w.root)
        s.wait_for(main_screen_shown)
        s.keys("C", "C")
        s.wait_for_text("Entrer le chemin")
        s.type("%s%n%d\\")
        s.keys("Enter")
        s.wait_for(lambda r: r[2] == "         Repertoire en cours : %s%n%d\\")
        s.keys("S", "y")
        s.wait_for(lambda r: main_screen_shown(r) and r[2] == "         Repertoire en cours : %s%n%d\\")
        s.keys("U")
        s.wait_for_text("Entrer les 3 premieres")
        s.type("%x%")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans %s%n%d\\ terminée.")
        self.assertTrue((w.root / "%s%n%d" / "%x%001.pcx").is_file())


if __name__ == "__main__":
    unittest.main()
